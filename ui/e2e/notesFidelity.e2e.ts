// Notes written by other programs, edited in the notes workspace through the
// real core: a sample of the CommonMark spec's examples and notes of the
// kinds other Markdown tools write. Typed in at their end, only the edited
// block changes on disk; opened and left, a file is never written.
import { readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { editProblems } from "../src/markdown/editFidelity";
import { commonMarkExamples, longMix, realisticNotes } from "../src/markdown/editFidelityCases";
import { coreImplements, useCoreAndBrowser } from "./harness";
import { openNotes, region, titleField } from "./notesSupport";

interface Note {
  id: string;
  title: string;
  fileName: string;
  content: string;
  updatedAt: number;
}

const harness = useCoreAndBrowser();
const noteCommands = await coreImplements("list_notes");
const typed = " Z";

const notesFolder = () => join(harness.core().dataHome, "com.vyn.productivity", "notes");
const fileOf = (note: { fileName: string }) => join(notesFolder(), note.fileName);

async function read(id: string): Promise<Note> {
  return harness.core().invoke<Note>("read_note", { id });
}

/** The list entry of a file another program put in the folder. */
async function listedAs(fileName: string): Promise<Note> {
  const find = async () => (await harness.core().invoke<Note[]>("list_notes")).find((note) => note.fileName === fileName);
  await expect.poll(find, { timeout: 5000 }).toBeTruthy();
  return (await find())!;
}

const count = (text: string, letter: string) => text.split(letter).length - 1;

/**
 * Opens the note (the first in the list, the one just made), types at the
 * very end of its text and waits for the save; answers the saved text.
 */
async function typeAtEndOfOpenNote(page: Page, note: Note): Promise<string> {
  await page.locator(".note-entry").first().click();
  await expect.poll(() => titleField(page).inputValue()).toBe(note.title);
  await region(page).focus();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(typed);
  // Saved once the typed letter is in the file (both keys fall within one
  // autosave delay).
  await expect
    .poll(async () => count((await read(note.id)).content, "Z"), { timeout: 5000 })
    .toBeGreaterThan(count(note.content, "Z"));
  const saved = (await read(note.id)).content;
  expect(readFileSync(fileOf(note), "utf8")).toBe(saved);
  return saved;
}

// Every 16th example: each section of the spec is represented.
const sample = commonMarkExamples().filter((_, index) => index % 16 === 0);

describe.skipIf(!noteCommands)("notes written elsewhere, edited in the workspace", () => {
  it(`keeps all but the edited block of ${sample.length} CommonMark examples`, async () => {
    const page = await openNotes(harness);
    await titleField(page).waitFor();
    const failures: string[] = [];
    for (const example of sample) {
      const note = await harness.core().invoke<Note>("create_note", {
        input: { title: example.name, content: example.markdown },
      });
      await expect.poll(() => page.locator(".note-entry-title").first().innerText()).toBe(example.name);
      const saved = await typeAtEndOfOpenNote(page, note);
      const problems = editProblems(example.markdown, saved, typed);
      if (problems.length > 0) failures.push(`${example.name} ${JSON.stringify(example.markdown)}:\n${problems.join("\n")}`);
    }
    expect(failures).toEqual([]);
  });

  it("keeps all but the edited block of notes other tools wrote, dropped into the folder", async () => {
    const page = await openNotes(harness);
    await titleField(page).waitFor();
    const failures: string[] = [];
    const notes = [...realisticNotes(), longMix()];
    for (const [index, { name, markdown }] of notes.entries()) {
      const fileName = `written elsewhere ${index}.md`;
      writeFileSync(join(notesFolder(), fileName), markdown);
      const note = await read((await listedAs(fileName)).id);
      expect(note.content).toBe(markdown);
      await expect.poll(() => page.locator(".note-entry-title").first().innerText()).toBe(note.title || "Untitled Note");
      const saved = await typeAtEndOfOpenNote(page, note);
      const problems = editProblems(markdown, saved, typed);
      if (problems.length > 0) failures.push(`${name}:\n${problems.join("\n")}`);
    }
    expect(failures).toEqual([]);
  });

  it("never writes a note that was opened and left without typing", async () => {
    const markdown = realisticNotes()
      .find((note) => note.name === "front-matter.md")!
      .markdown.replace(/\n/g, "\r\n");
    const page = await openNotes(harness);
    await titleField(page).waitFor();
    const fileName = "untouched.md";
    const path = join(notesFolder(), fileName);
    writeFileSync(path, markdown);
    const entry = page.locator(".note-entry", { hasText: "Quarterly planning" });
    await entry.waitFor({ timeout: 5000 });
    const before = statSync(path).mtimeMs;
    await entry.click();
    await region(page).locator("pre.source-block").first().waitFor();
    // Clicking and moving around in the text is not an edit.
    await region(page).locator("p").first().click();
    await page.keyboard.press("End");
    await page.keyboard.press("Control+Home");
    await page.locator(".note-entry", { hasText: "Welcome to Notes" }).click();
    await entry.click();
    await page.waitForTimeout(600); // longer than the autosave delay
    expect(readFileSync(path, "utf8")).toBe(markdown);
    expect(statSync(path).mtimeMs).toBe(before);
  });

  it("saves Markdown source edited as text, lines and all", async () => {
    const markdown = "# Sizes\n\n| size | cm |\n|------|---:|\n| S | 40 |\n\nAfter the table.\n";
    const note = await harness.core().invoke<Note>("create_note", { input: { title: "Sizes", content: markdown } });
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Sizes");
    const source = region(page).locator("pre.source-block");
    expect(await source.innerText()).toBe("| size | cm |\n|------|---:|\n| S | 40 |");
    await source.click();
    await page.keyboard.press("Control+End");
    // Ctrl+End went to the note's end: back into the table's last line.
    await source.evaluate((element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      range.collapse(false);
      getSelection()!.removeAllRanges();
      getSelection()!.addRange(range);
    });
    await page.keyboard.press("Enter");
    await page.keyboard.type("| M | 44 |");
    // Neither a "/" nor a marker turns source into blocks.
    await page.keyboard.press("Enter");
    await page.keyboard.type("| L/XL | 48 |");
    expect(await page.locator(".slash-menu").count()).toBe(0);
    const expected = "# Sizes\n\n| size | cm |\n|------|---:|\n| S | 40 |\n| M | 44 |\n| L/XL | 48 |\n\nAfter the table.\n";
    await expect.poll(async () => (await read(note.id)).content, { timeout: 5000 }).toBe(expected);
  });
});
