// Images in the clipboard history and in notes, through the real core and
// the real interface: captured from the (simulated) system clipboard, found
// by a word in them, copied back, pasted into a note and inserted from the
// history; screenshots of each view with images in both themes go to
// ui/screenshots/.
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { allRecognised, captureImage, copyImage, drawPicture } from "./clipboardImagesSupport";
import { captureText, seedHistory, shellState } from "./clipboardSupport";
import { useCoreAndBrowser } from "./harness";
import { openNotes, region } from "./notesSupport";

const harness = useCoreAndBrowser();
const folder = fileURLToPath(new URL("../screenshots/", import.meta.url));

interface ShellImage {
  clipboardImage: { offeredAs: string; bytes: number } | null;
}

describe("clipboard images", () => {
  it("records a copied image, finds it by a word in it and copies it back", async () => {
    const core = harness.core();
    const panel = await harness.session().newPage(core.url("clipboard_panel"));
    const png = await drawPicture(panel, { width: 900, height: 300, title: "LIGHTHOUSE", hue: 200 });
    await seedHistory(core, ["a text before"]);
    const item = await captureImage(core, png);
    expect(item.image?.width).toBe(900);

    // The row shows the thumbnail, loaded from the core with the token.
    const row = panel.locator(".panel-row").first();
    await row.locator("img.panel-row-thumb").waitFor();
    expect(await row.textContent()).toContain("900 × 300 PNG");
    const thumbnail = await row.locator("img.panel-row-thumb").evaluate((image: HTMLImageElement) => ({
      loaded: image.complete && image.naturalWidth > 0,
      width: image.naturalWidth,
      src: image.getAttribute("src"),
    }));
    expect(thumbnail.loaded).toBe(true);
    expect(thumbnail.width).toBe(256);
    expect(thumbnail.src).toMatch(/^\/media\/clipboard\/[0-9a-f]{64}\.thumbnail\.png\?token=/);

    // Found by the word drawn in it, once its text is recognised.
    await allRecognised(core);
    await panel.getByPlaceholder("Search clipboard stream...").fill("lighthouse");
    await expect.poll(() => panel.locator(".panel-row").count()).toBe(1);
    await panel.keyboard.press("Control+7");
    await expect.poll(() => panel.locator(".panel-filter[aria-pressed='true']").textContent()).toBe("Images1");
    await panel.keyboard.press("Enter");
    await expect
      .poll(async () => ((await shellState(core)) as unknown as ShellImage).clipboardImage)
      .toEqual({ offeredAs: "image/png", bytes: Buffer.from(png, "base64").length });
  });

  it("keeps the HTML copied with an image as its caption and shows both in the history", async () => {
    const core = harness.core();
    const main = await harness.session().newPage(core.url());
    const png = await drawPicture(main, { width: 640, height: 400, title: "Harbour", hue: 30 });
    await captureImage(
      core,
      png,
      { html: '<meta charset="utf-8"><img src="https://example.org/harbour.png" alt="The harbour at dawn">' },
      "The harbour at dawn",
    );
    const [item] = await core.invoke<Array<{ content: string; preview: string }>>("get_clipboard_history");
    expect(item.content).toBe("The harbour at dawn");
    expect(item.preview).toBe("640 × 400 PNG · The harbour at dawn");

    await main.getByTitle("Menu & Options").click();
    await main.getByRole("menuitem", { name: "Clipboard History" }).click();
    await main.locator("button.history-images").click();
    const card = main.locator(".history-entry").first();
    await card.locator("img.history-image-thumb").waitFor();
    expect(await card.textContent()).toContain("The harbour at dawn");
    expect(await card.textContent()).toContain("640 × 400 PNG");
    await card.hover();
    await card.getByRole("button", { name: "View full size" }).click();
    const viewer = main.getByRole("dialog");
    await viewer.locator("img").waitFor();
    expect(await viewer.locator("img").evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(640);
    await main.keyboard.press("Escape");
    await expect.poll(() => viewer.count()).toBe(0);
  });
});

describe("pictures in notes", () => {
  it("pastes an image into a note: the file beside the notes and the Markdown in the note", async () => {
    const core = harness.core();
    const page = await openNotes(harness);
    await region(page).waitFor();
    const png = await drawPicture(page, { width: 480, height: 240, title: "Pasted", hue: 120 });
    await copyImage(core, png);
    // At the end of the note's first paragraph.
    await region(page).getByText("distraction-free markdown writing workspace").click();
    await page.keyboard.press("End");
    await page.keyboard.press("Control+v");
    const picture = region(page).locator("img.note-picture");
    await picture.waitFor();
    await expect.poll(() => picture.evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(480);

    const [note] = await core.invoke<Array<{ id: string; fileName: string }>>("list_notes");
    let content = "";
    await expect
      .poll(async () => {
        content = (await core.invoke<{ content: string }>("read_note", { id: note.id })).content;
        return /!\[\]\(attachments\/[^)]+\.png\)/.test(content);
      })
      .toBe(true);
    const path = /!\[\]\((attachments\/[^)]+\.png)\)/.exec(content)![1];
    expect(path).toMatch(new RegExp(`^attachments/${note.fileName.replace(/\.md$/, "")}-[0-9a-f]{8}\\.png$`));
    const file = join(core.dataHome, "com.vyn.productivity", "notes", path);
    expect(existsSync(file)).toBe(true);
    expect(readFileSync(file).equals(Buffer.from(png, "base64"))).toBe(true);
    // At the caret, and the rest of the welcome note as it was.
    expect(content).toContain(`writing workspace.![](${path})\n`);
    expect(content.startsWith("# Welcome to Notes")).toBe(true);
  });

  it("puts a history image into the open note from the history's detail", async () => {
    const core = harness.core();
    const main = await harness.session().newPage(core.url());
    const png = await drawPicture(main, { width: 300, height: 200, title: "From history", hue: 280 });
    const item = await captureImage(core, png);
    await main.getByTitle("Menu & Options").click();
    await main.getByRole("menuitem", { name: "Clipboard History" }).click();
    await main.locator("button.history-images").click();
    const card = main.locator(".history-entry").first();
    await card.hover();
    await card.getByRole("button", { name: "Insert into note" }).click();
    await region(main).locator("img.note-picture").waitFor();
    const [note] = await core.invoke<Array<{ id: string }>>("list_notes");
    await expect
      .poll(async () => (await core.invoke<{ content: string }>("read_note", { id: note.id })).content)
      .toContain(`-${item.image!.file.slice(0, 8)}.png)`);
  });
});

describe("screenshots", () => {
  // Three pictures' text to recognise first, on a machine the other suites load.
  it("shows images in the panel, the history and a note in the light and the dark theme", { timeout: 180_000 }, async () => {
    mkdirSync(folder, { recursive: true });
    const core = harness.core();
    const drawer = await harness.session().newPage(core.url("clipboard_panel"));
    const pictures = [
      { width: 960, height: 600, title: "Quarterly Report", hue: 210 },
      { width: 720, height: 480, title: "Build passing", hue: 140 },
      { width: 900, height: 380, title: "Roadmap", hue: 20 },
    ];
    await seedHistory(core, ["git commit -m \"Images in the history\""]);
    for (const [index, picture] of pictures.entries()) {
      const png = await drawPicture(drawer, picture);
      await captureImage(core, png, index === 1 ? { text: "CI dashboard" } : {});
    }
    await captureText(core, "https://www.example.com/guides/images?ref=vyn");
    await expect.poll(async () => (await core.invoke<unknown[]>("get_clipboard_history")).length).toBe(5);
    await allRecognised(core);
    const [noteEntry] = await core.invoke<Array<{ id: string }>>("list_notes");
    const history = await core.invoke<Array<{ id: string; image?: unknown }>>("get_clipboard_history");
    const picture = await core.invoke<{ path: string }>("attach_clipboard_image_to_note", {
      noteId: noteEntry.id,
      itemId: history.find((entry) => entry.image)!.id,
    });
    const welcome = await core.invoke<{ content: string }>("read_note", { id: noteEntry.id });
    await core.invoke("update_note", {
      input: {
        id: noteEntry.id,
        content: welcome.content.replace("### Quick Start", `![](${picture.path})\n\n### Quick Start`),
      },
    });

    for (const scheme of ["light", "dark"] as const) {
      const panel = await harness.session().newPage(core.url("clipboard_panel"), { colorScheme: scheme });
      await panel.setViewportSize({ width: 500, height: 420 });
      await panel.locator("img.panel-row-thumb").nth(2).waitFor();
      await panel.keyboard.press("ArrowDown");
      await panel.evaluate(() => document.fonts.ready);
      await panel.screenshot({ path: `${folder}clipboard-panel-images-${scheme}.png`, omitBackground: true });

      const main = await harness.session().newPage(core.url(), { colorScheme: scheme });
      await main.setViewportSize({ width: 1280, height: 800 });
      await main.getByTitle("Menu & Options").click();
      await main.getByRole("menuitem", { name: "Clipboard History" }).click();
      await main.locator("img.history-image-strip-thumb").nth(2).waitFor();
      await main.evaluate(() => document.fonts.ready);
      await main.screenshot({ path: `${folder}history-overview-images-${scheme}.png` });
      await main.locator("button.history-images").click();
      await main.locator("img.history-image-thumb").nth(1).waitFor();
      await main.locator(".history-entry").nth(0).hover();
      await main.screenshot({ path: `${folder}history-detail-images-${scheme}.png` });
      await main.locator(".history-entry").nth(0).getByRole("button", { name: "View full size" }).click();
      await main.getByRole("dialog").locator("img").waitFor();
      // Shot once the dialog has finished coming in.
      await main.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished)));
      await main.screenshot({ path: `${folder}history-image-viewer-${scheme}.png` });
      await main.keyboard.press("Escape");

      await main.getByTitle("Menu & Options").click();
      await main.getByRole("menuitem", { name: "Notes Workspace" }).click();
      await region(main).locator("img.note-picture").waitFor();
      await main.evaluate(() => document.fonts.ready);
      await main.screenshot({ path: `${folder}note-with-image-${scheme}.png` });
    }
  });
});
