// The quick-note window end to end: its page opened with ?window=quick_note
// against the real core, notes checked through the core.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreImplements, useCoreAndBrowser } from "./harness";

interface NoteMetadata {
  id: string;
  title: string;
}

interface WindowState {
  visible: boolean;
}

const harness = useCoreAndBrowser();
const noteCommands = await coreImplements("list_notes");
const quickNoteSuite = describe.skipIf(!noteCommands);

async function openQuickNote(colorScheme: "light" | "dark" = "light"): Promise<Page> {
  await harness.core().invoke("open_quick_note_window");
  const page = await harness.session().newPage(harness.core().url("quick_note"), { colorScheme });
  await page.locator(".quick-note-editor").waitFor();
  // The region takes the focus 50 ms after the view starts.
  await expect.poll(() => page.evaluate(() => document.activeElement?.className ?? "")).toContain("quick-note-editor");
  return page;
}

async function quickNoteVisible(): Promise<boolean> {
  const shell = (await harness.core().shell()) as { windows: Record<string, WindowState> };
  return shell.windows.quick_note.visible;
}

const titles = async () => (await harness.core().invoke<NoteMetadata[]>("list_notes")).map((note) => note.title);

quickNoteSuite("quick note", () => {
  it("files the text as a note titled by its first line and closes", async () => {
    const page = await openQuickNote();
    expect(await page.locator(".quick-note-editor").getAttribute("data-placeholder")).toBe("Quick Note...");
    expect(await page.getByTitle("Done & Save to Notes (Ctrl+Enter)").innerText()).toBe("Notes");
    await page.keyboard.type("Call the plumber about the leaking kitchen tap before Friday");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Ask about ");
    await page.keyboard.press("Control+b");
    await page.keyboard.type("price");
    await page.keyboard.press("Control+b");
    expect(await quickNoteVisible()).toBe(true);
    await page.keyboard.press("Control+Enter");

    await expect.poll(titles).toContain("Call the plumber about the leaking kitch");
    const created = (await harness.core().invoke<NoteMetadata[]>("list_notes"))[0];
    const note = await harness.core().invoke<{ content: string }>("read_note", { id: created.id });
    expect(note.content).toBe("Call the plumber about the leaking kitchen tap before Friday\n\nAsk about **price**");
    await expect.poll(quickNoteVisible).toBe(false);
    expect(await page.locator(".quick-note-editor").innerText()).toBe("");
  });

  it("closes without a note when blank, and starts over on every opening", async () => {
    const page = await openQuickNote();
    await page.keyboard.type("   ");
    await page.getByTitle("Save Note (Ctrl+Enter)").click();
    await expect.poll(quickNoteVisible).toBe(false);
    expect(await titles()).toEqual(["Welcome to Notes"]);

    await harness.core().invoke("open_quick_note_window");
    await page.locator(".quick-note-editor").click();
    await page.keyboard.type("left over");
    await harness.core().invoke("close_quick_note_window");
    await harness.core().invoke("open_quick_note_window");
    await expect.poll(() => page.locator(".quick-note-editor").innerText()).toBe("");

    await page.locator(".quick-note-editor").click();
    await page.keyboard.type("## Heading first");
    await page.keyboard.press("Escape");
    await expect.poll(quickNoteVisible).toBe(false);
    expect(await titles()).toEqual(["Welcome to Notes"]);
  });

  it("keeps the heading in the content and takes its text as the title", async () => {
    const page = await openQuickNote();
    await page.evaluate(() => {
      const region = document.querySelector(".quick-note-editor")!;
      region.innerHTML = "<h2>Weekly review</h2><div>- went well</div>";
      region.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await page.keyboard.press("Control+Enter");
    await expect.poll(titles).toContain("Weekly review");
    const created = (await harness.core().invoke<NoteMetadata[]>("list_notes"))[0];
    const note = await harness.core().invoke<{ content: string }>("read_note", { id: created.id });
    expect(note.content).toBe("## Weekly review\n\n- went well");
  });

  it("shows the card in the light and the dark theme", async () => {
    const folder = fileURLToPath(new URL("../screenshots/", import.meta.url));
    mkdirSync(folder, { recursive: true });
    for (const scheme of ["light", "dark"] as const) {
      const page = await openQuickNote(scheme);
      await page.setViewportSize({ width: 420, height: 320 });
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: `${folder}quick-note-empty-${scheme}.png` });
      await page.keyboard.type("Remember the milk");
      await page.screenshot({ path: `${folder}quick-note-${scheme}.png` });
      await page.close();
    }
  });
});
