// Keys pressed the moment a view opens, before the browser draws its next
// frame: the page's clock is paused, so nothing that waits for a frame or a
// timer runs, as on a busy machine where the next frame comes late. Each view
// that takes typing at once must have its field focused (and its keys
// listened to) by the time it shows.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seedHistory } from "./clipboardSupport";
import { useCoreAndBrowser } from "./harness";
import { openNotes } from "./notesSupport";

const harness = useCoreAndBrowser();

/**
 * Stops the page's clock (a few seconds on, so the moment to stop at is
 * still ahead however slowly this call travels): no frame, timer or effect
 * after paint runs from here. The page's clock follows the core's.
 */
const stopTime = (page: Page) => page.clock.pauseAt(harness.core().now() + 10_000);

describe("typing at once", () => {
  it("reaches the history's search field as soon as a category's list shows", async () => {
    await seedHistory(harness.core(), ["www.example.com/guide", "npm test"]);
    const page = await harness.session().newPage(harness.core().url());
    await page.getByTitle("Menu & Options").click();
    await page.getByRole("menuitem", { name: "Clipboard History" }).click();
    await page.getByText("2 captures recorded").waitFor();
    await stopTime(page);

    await page.locator("button.history-card", { hasText: "Recent Activity" }).click();
    await page.keyboard.type("links");
    expect(await page.getByPlaceholder("Search all...").inputValue()).toBe("links");
    await expect.poll(() => page.locator(".history-entry").count()).toBe(1);
  });

  it("reaches the clipboard panel's search field as soon as the panel starts", async () => {
    const page = await harness.session().newPage(harness.core().url("clipboard_panel"), { beforeLoad: stopTime });
    await page.getByPlaceholder("Search clipboard stream...").waitFor();
    await page.keyboard.type("git");
    expect(await page.getByPlaceholder("Search clipboard stream...").inputValue()).toBe("git");
  });

  it("reaches the notes search after Ctrl+K, not the note", async () => {
    const page = await openNotes(harness);
    await page.locator(".wysiwyg-editor").getByText("Welcome to Notes").waitFor();
    // The focus outside the editor, where Ctrl+K finds notes.
    await page.locator(".notes-sidebar-name").click();
    expect(await page.evaluate(() => document.activeElement === document.body)).toBe(true);
    await stopTime(page);

    await page.keyboard.press("Control+k");
    await page.keyboard.type("shop");
    expect(await page.getByPlaceholder("Search notes... (Ctrl+K)").inputValue()).toBe("shop");
    expect(await page.locator(".wysiwyg-editor").innerText()).not.toContain("shop");
  });

  it("reaches the quick note as soon as its window starts", async () => {
    const page = await harness.session().newPage(harness.core().url("quick_note"), { beforeLoad: stopTime });
    await page.locator(".quick-note-editor").waitFor();
    await page.keyboard.type("Call the plumber");
    expect(await page.locator(".quick-note-editor").innerText()).toBe("Call the plumber");
  });

  it("moves through the menu and closes the settings at once", async () => {
    const page = await harness.session().newPage(harness.core().url());
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await stopTime(page);

    await page.getByTitle("Menu & Options").click();
    // The first entry has the focus, so the arrow moves to the second.
    await page.keyboard.press("ArrowDown");
    expect(await page.getByRole("menuitem").nth(1).evaluate((node) => node === document.activeElement)).toBe(true);
    await page.keyboard.press("Escape");
    expect(await page.getByRole("menu").count()).toBe(0);

    await page.getByTitle("Menu & Options").click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    await page.getByRole("dialog").waitFor();
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
  });
});
