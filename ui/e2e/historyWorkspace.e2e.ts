// The clipboard history workspace of the main window end to end, against the
// real core's watcher and simulated system clipboard.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { useCoreAndBrowser } from "./harness";
import { captureText, seedHistory, shellState } from "./clipboardSupport";

const harness = useCoreAndBrowser();

async function openHistory(): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url());
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Clipboard History" }).click();
  await page.getByRole("heading", { name: "History Workspace" }).waitFor();
  return page;
}

const entries = (page: Page) => page.locator(".history-entry");
const entryBodies = (page: Page) =>
  entries(page).evaluateAll((nodes) => nodes.map((node) => node.querySelector(".history-selectable")?.textContent ?? ""));
const clipboard = async () => (await shellState(harness.core())).clipboard;
const card = (page: Page, title: string) =>
  page.locator("button.history-card").filter({
    has: page.locator(".history-card-title").getByText(title, { exact: true }),
  });

describe("history workspace", () => {
  it("shows every card empty for an empty history", async () => {
    const page = await openHistory();
    await page.getByText("0 captures recorded").waitFor();
    expect(await page.getByRole("button", { name: "Clear archive" }).count()).toBe(0);
    for (const text of [
      "No clipboard events recorded yet. Copy text anywhere to populate the archive.",
      "No commands recorded",
      "No prompts recorded",
      "No links captured",
    ]) {
      expect(await page.getByText(text).isVisible(), text).toBe(true);
    }
    await card(page, "Snippets").click();
    await page.getByText("No items in Text").waitFor();
    await page.getByText("Copied content in this category will appear here").waitFor();
  });

  it("groups captures by category and searches, copies and deletes in the detail list", async () => {
    const page = await openHistory();
    await seedHistory(harness.core(), [
      "plain note",
      "someone@example.org",
      "Write a haiku about links",
      "www.example.com/guide",
      "npm test",
    ]);
    // Captures arrive by event while the workspace is shown.
    await page.getByText("5 captures recorded").waitFor();
    expect(await card(page, "Recent Activity").locator(".history-recent-row").count()).toBe(4);
    expect(await card(page, "Commands").locator(".history-command-strip").textContent()).toBe("$ npm test");
    expect(await card(page, "Prompts").locator(".history-prompt-quote").textContent()).toBe(
      '"Write a haiku about links"',
    );
    expect(await card(page, "Links & URLs").locator(".history-chip").textContent()).toBe("example.com");
    expect(await card(page, "Emails").locator(".history-card-count").textContent()).toBe("1");
    expect(await card(page, "Snippets").locator(".history-card-count").textContent()).toBe("1");

    await card(page, "Links & URLs").click();
    await page.getByRole("heading", { name: "Links" }).waitFor();
    const search = page.getByPlaceholder("Search links...");
    expect(await search.evaluate((node) => node === document.activeElement)).toBe(true);
    expect(await page.locator(".history-detail-count").textContent()).toBe("(1)");
    expect(await page.locator(".history-domain").textContent()).toBe("Domain: example.com");
    await page.keyboard.press("Escape");
    await page.getByRole("heading", { name: "History Workspace" }).waitFor();

    await card(page, "Recent Activity").click();
    await page.getByRole("heading", { name: "Complete Stream" }).waitFor();
    await page.keyboard.type("links");
    await expect.poll(() => entryBodies(page)).toEqual(["www.example.com/guide", "Write a haiku about links"]);
    // Enter in the search field does not copy.
    await page.keyboard.press("Enter");
    await page.keyboard.press("ArrowDown");
    expect(await entries(page).nth(1).getAttribute("class")).toContain("history-entry-highlighted");
    expect(await clipboard()).toBe("npm test");
    await page.keyboard.type("zzz");
    await page.getByText("No matching items in this filter").waitFor();
    await page.getByText("Try a different keyword").waitFor();
    await page.keyboard.press("Escape");
    expect(await page.getByPlaceholder("Search all...").inputValue()).toBe("");
    await expect.poll(() => entries(page).count()).toBe(5);

    // Copy with the card's button: the mark shows, then goes after a moment.
    const plain = entries(page).filter({ hasText: "plain note" });
    await plain.hover();
    await plain.getByRole("button", { name: "Copy" }).click();
    await plain.getByText("Copied to clipboard").waitFor();
    await expect.poll(clipboard).toBe("plain note");
    await plain.getByText("Copied to clipboard").waitFor({ state: "detached", timeout: 5_000 });
    const requests = (await shellState(harness.core())).requests;
    expect(requests).not.toContainEqual({ window: "clipboard_panel", op: "hide" });
    // The watcher files the copy again as the newest entry; the older card stays.
    await expect.poll(() => entries(page).count()).toBe(6);
    expect((await entryBodies(page))[0]).toBe("plain note");

    // Enter copies the highlighted card once the focus left the search field.
    await page.locator(".history-detail-title").click();
    await entries(page).filter({ hasText: "someone@example.org" }).hover();
    await page.keyboard.press("Enter");
    await expect.poll(clipboard).toBe("someone@example.org");

    const command = entries(page).filter({ hasText: "npm test" });
    await command.hover();
    await command.getByRole("button", { name: "Delete" }).click();
    await command.waitFor({ state: "detached" });
    const history = await harness.core().invoke<Array<{ content: string }>>("get_clipboard_history");
    expect(history.map((item) => item.content)).not.toContain("npm test");
    expect(await clipboard()).toBe("someone@example.org");

    await page.getByRole("button", { name: "Archive Index" }).click();
    await page.getByRole("heading", { name: "History Workspace" }).waitFor();
  });

  it("shows the first characters, not a made-up domain, for a link that is no address", async () => {
    // The browser's own URL parser reads "git clone https" as a host and
    // percent-encodes it; no chip may show that.
    const command = "git clone https://github.com/vyn/app.git";
    const page = await openHistory();
    await seedHistory(harness.core(), [command]);
    await page.getByText("1 captures recorded").waitFor();
    expect(await card(page, "Links & URLs").locator(".history-chip").textContent()).toBe(
      "git clone https://github.com",
    );
    await card(page, "Links & URLs").click();
    await page.getByRole("heading", { name: "Links" }).waitFor();
    expect(await page.locator(".history-domain").textContent()).toBe("Domain: git clone https://github.com");

    const panel = await harness.session().newPage(harness.core().url("clipboard_panel"));
    const row = panel.locator(".panel-row-text", { hasText: command }).first();
    await row.waitFor();
    expect(await row.textContent()).toBe(`git clone https://github · ${command}`);
    expect(await panel.content()).not.toContain("%20");
  });

  it("clears the archive only after the confirmation", async () => {
    const page = await openHistory();
    await seedHistory(harness.core(), ["one thing", "another thing"]);
    await page.getByText("2 captures recorded").waitFor();
    // The watcher files whatever text the clipboard holds into an emptied
    // history at once; a blank clipboard leaves it empty.
    await captureText(harness.core(), " ");

    page.once("dialog", (dialog) => void dialog.dismiss());
    await page.getByRole("button", { name: "Clear archive" }).click();
    expect(await harness.core().invoke<unknown[]>("get_clipboard_history")).toHaveLength(2);
    expect(await page.getByText("2 captures recorded").isVisible()).toBe(true);

    let question = "";
    page.once("dialog", (dialog) => {
      question = dialog.message();
      void dialog.accept();
    });
    await page.getByRole("button", { name: "Clear archive" }).click();
    await page.getByText("0 captures recorded").waitFor();
    expect(question).toBe("Clear all local clipboard history? This cannot be undone.");
    expect(await harness.core().invoke<unknown[]>("get_clipboard_history")).toEqual([]);
  });
});
