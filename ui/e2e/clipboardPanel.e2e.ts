// The clipboard panel end to end: text copied "elsewhere" (the simulated
// system clipboard of `vyn --serve`) reaches the panel through the core's
// watcher, and picking an entry puts it back on the system clipboard.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { useCoreAndBrowser } from "./harness";
import { captureText, panelShown, shellState } from "./clipboardSupport";

const harness = useCoreAndBrowser();

async function openPanel(): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url("clipboard_panel"));
  await page.setViewportSize({ width: 500, height: 420 });
  await page.getByPlaceholder("Search clipboard stream...").waitFor();
  return page;
}

const rows = (page: Page) => page.getByRole("option");
const rowTexts = (page: Page) => rows(page).evaluateAll((nodes) => nodes.map((node) => node.textContent ?? ""));
const selectedText = (page: Page) => page.locator("[role='option'][aria-selected='true']").textContent();
const currentFilter = (page: Page) => page.locator(".panel-filter[aria-pressed='true']").textContent();

/** Copies the texts one after another, each seen by the panel before the next. */
async function captureAll(page: Page, texts: string[]): Promise<void> {
  for (const text of texts) {
    await captureText(harness.core(), text);
    await page.locator(".panel-row-text", { hasText: text.trim().split("\n")[0] }).first().waitFor();
  }
}

describe("clipboard panel", () => {
  it("shows captures as they arrive, filters while typing and copies with Enter", async () => {
    const page = await openPanel();
    await page.getByText("Clipboard is empty").waitFor();
    expect(await page.locator("footer").textContent()).toContain("0 items");

    await captureAll(page, ["git status", "https://www.example.com/docs/start", "Hello team,\n  the build   is green"]);
    expect(await rowTexts(page)).toEqual([
      expect.stringContaining("Hello team, the build is green"),
      expect.stringContaining("example.com · https://www.example.com/docs/start"),
      expect.stringContaining("git status"),
    ]);
    expect(await page.locator(".panel-filter", { hasText: "Commands" }).textContent()).toBe("Commands1");
    expect(await page.locator(".panel-filter", { hasText: "All" }).textContent()).toBe("All3");
    expect(await selectedText(page)).toContain("Hello team");

    await harness.core().invoke("open_clipboard_panel");
    expect(await panelShown(harness.core())).toBe(true);

    // The search field has the focus from the start.
    await page.keyboard.type("GIT");
    await expect.poll(() => rowTexts(page)).toEqual([expect.stringContaining("git status")]);
    expect(await page.locator("footer").textContent()).toContain("1 items");
    await page.keyboard.press("Enter");

    await expect.poll(async () => (await shellState(harness.core())).clipboard).toBe("git status");
    await expect.poll(() => panelShown(harness.core())).toBe(false);
    await page.locator(".copied-badge", { hasText: "Copied" }).waitFor();

    await page.keyboard.type("zzz");
    await page.getByText("No matching items").waitFor();
    await page.getByText("Try another keyword").waitFor();
    await page.getByRole("button", { name: "Clear search" }).click();
    expect(await page.getByPlaceholder("Search clipboard stream...").inputValue()).toBe("");
    expect(await page.evaluate(() => document.activeElement?.className)).toContain("panel-search");
    // The copied text came back from the watcher as a new entry on top; the
    // panel keeps the older one until it reloads.
    await expect.poll(() => rowTexts(page)).toEqual([
      expect.stringContaining("git status"),
      expect.stringContaining("Hello team"),
      expect.stringContaining("example.com"),
      expect.stringContaining("git statusCopied"),
    ]);
  });

  it("moves the selection and the filter with keys and deletes the selected entry", async () => {
    const page = await openPanel();
    await captureAll(page, [
      "npm run build",
      "write a poem about autumn",
      "someone@example.org",
      "git log --oneline",
      "plain words here",
    ]);
    // Newest first: plain, git log, someone, write, npm.
    expect(await selectedText(page)).toContain("plain words here");
    await page.keyboard.press("ArrowDown");
    expect(await selectedText(page)).toContain("git log --oneline");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    expect(await selectedText(page)).toContain("npm run build");
    await page.keyboard.press("ArrowDown");
    expect(await selectedText(page)).toContain("plain words here");

    await page.keyboard.press("Tab");
    expect(await currentFilter(page)).toBe("Prompts1");
    await page.keyboard.press("Shift+Tab");
    // At the panel's smallest width the last filter starts past the bar's
    // edge; choosing it by key brings it into view.
    await page.setViewportSize({ width: 420, height: 320 });
    await page.keyboard.press("Shift+Tab");
    expect(await currentFilter(page)).toBe("Images0");
    const bar = (await page.locator(".panel-filters").boundingBox())!;
    const text = (await page.locator(".panel-filter-current").boundingBox())!;
    expect(text.x + text.width).toBeLessThanOrEqual(bar.x + bar.width);
    await page.keyboard.press("Tab");
    expect(await currentFilter(page)).toBe("All5");
    await page.keyboard.press("Control+3");
    expect(await currentFilter(page)).toBe("Commands2");
    expect(await rowTexts(page)).toEqual([
      expect.stringContaining("git log --oneline"),
      expect.stringContaining("npm run build"),
    ]);

    // Delete acts on the history entry, not on the search text.
    await page.keyboard.type("run");
    await expect.poll(() => rows(page).count()).toBe(1);
    await page.keyboard.press("Delete");
    await page.getByText("No matching items").waitFor();
    expect(await page.getByPlaceholder("Search clipboard stream...").inputValue()).toBe("run");
    const history = await harness.core().invoke<Array<{ content: string }>>("get_clipboard_history");
    expect(history.map((item) => item.content)).not.toContain("npm run build");

    // Deleting the last row of a list selects the new last row.
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Control+1");
    await page.keyboard.press("ArrowUp");
    expect(await selectedText(page)).toContain("write a poem about autumn");
    await page.keyboard.press("Control+Backspace");
    await expect.poll(() => rows(page).count()).toBe(3);
    expect(await selectedText(page)).toContain("someone@example.org");

    await harness.core().invoke("open_clipboard_panel");
    await page.keyboard.press("Escape");
    await expect.poll(() => panelShown(harness.core())).toBe(false);
  });

  it("copies a clicked row and deletes with its button without copying", async () => {
    const page = await openPanel();
    await captureAll(page, ["first entry", "second entry"]);
    await harness.core().invoke("open_clipboard_panel");
    await rows(page).filter({ hasText: "first entry" }).click();
    await expect.poll(async () => (await shellState(harness.core())).clipboard).toBe("first entry");
    await expect.poll(() => panelShown(harness.core())).toBe(false);

    // The watcher captures the older text again as the newest entry; the
    // selection keeps its number, so it lands on the row that was above.
    await expect.poll(() => rowTexts(page)).toEqual([
      expect.stringContaining("first entry"),
      expect.stringContaining("second entry"),
      expect.stringContaining("first entryCopied"),
    ]);
    expect(await selectedText(page)).toContain("second entry");

    await page.locator(".panel-row-selected").getByTitle("Delete").click();
    await expect.poll(() => rows(page).count()).toBe(2);
    expect((await shellState(harness.core())).clipboard).toBe("first entry");
    const history = await harness.core().invoke<Array<{ content: string }>>("get_clipboard_history");
    expect(history.map((item) => item.content)).toEqual(["first entry"]);
  });
});
