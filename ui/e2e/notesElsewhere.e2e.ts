// Notes changed by other programs while the app runs, through `vyn --serve`:
// the files are written on disk and nothing else is said; the host hears of
// them from the kernel, as the desktop does.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { editProblems } from "../src/markdown/editFidelity";
import { realisticNotes } from "../src/markdown/editFidelityCases";
import { coreImplements, useCoreAndBrowser } from "./harness";
import { openNotes, region, titleField } from "./notesSupport";

interface NoteMetadata {
  id: string;
  title: string;
  fileName: string;
  updatedAt: number;
}

const harness = useCoreAndBrowser();
const noteCommands = await coreImplements("list_notes");

/** Another program writes a file into the notes folder. */
async function writeElsewhere(fileName: string, text: string): Promise<void> {
  writeFileSync(join(harness.core().dataHome, "com.vyn.productivity", "notes", fileName), text);
}

async function notes(): Promise<NoteMetadata[]> {
  return harness.core().invoke<NoteMetadata[]>("list_notes");
}

async function contentOf(title: string): Promise<string | undefined> {
  const found = (await notes()).find((note) => note.title === title);
  if (!found) return undefined;
  return (await harness.core().invoke<{ content: string }>("read_note", { id: found.id })).content;
}

describe.skipIf(!noteCommands)("notes changed elsewhere", () => {
  it("reloads the open note in place when another program writes it", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    const [welcome] = await notes();
    await writeElsewhere(welcome.fileName, "# Rewritten elsewhere\n\nA line from another editor.");
    await expect.poll(() => region(page).locator("h1").innerText(), { timeout: 5000 }).toBe("Rewritten elsewhere");
    expect(await region(page).innerText()).toContain("A line from another editor.");
    // The note itself was not copied: nothing was typed here.
    expect((await notes()).map((note) => note.title)).toEqual(["Welcome to Notes"]);
  });

  it("keeps both texts when the note changes elsewhere while the user types", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    const [welcome] = await notes();
    await region(page).locator("h1").click();
    await page.keyboard.press("End");
    await page.keyboard.type(" typed here");
    // Within the autosave delay, the other computer's version arrives.
    await writeElsewhere(welcome.fileName, "The other computer's text.");
    await expect
      .poll(() => contentOf("Welcome to Notes (changed elsewhere)"), { timeout: 5000 })
      .toBe("The other computer's text.");
    await expect.poll(() => contentOf("Welcome to Notes"), { timeout: 5000 }).toContain("typed here");
    // The typed text stays on screen; both notes are listed.
    expect(await region(page).locator("h1").innerText()).toContain("typed here");
    await expect.poll(() => page.locator(".notes-count").innerText(), { timeout: 5000 }).toBe("2");
  });

  it("lists a Markdown file dropped into the folder without a restart", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => page.locator(".notes-count").innerText()).toBe("1");
    await writeElsewhere("Reading list.md", "# Books to read\n\n- Middlemarch\n");
    await expect.poll(() => page.locator(".notes-count").innerText(), { timeout: 5000 }).toBe("2");
    await page.locator(".note-entry", { hasText: "Books to read" }).click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Books to read");
    expect(await region(page).locator("li").innerText()).toBe("Middlemarch");
    const listed = (await notes()).find((note) => note.fileName === "Reading list.md");
    expect(listed?.title).toBe("Books to read");
  });

  it("keeps the other text of a conflict or a change elsewhere byte for byte, and edits its copy block by block", async () => {
    const byName = (name: string) => realisticNotes().find((note) => note.name === name)!.markdown;
    const [mine, theirs, other] = [byName("tasks.md"), byName("table.md"), byName("callouts.md")];
    const note = await harness.core().invoke<NoteMetadata>("create_note", { input: { title: "Plan", content: mine } });
    const conflict = `${note.fileName.replace(/\.md$/, "")}.sync-conflict-20251206-101010-ABCDEFG.md`;
    await writeElsewhere(conflict, theirs);
    const page = await openNotes(harness);
    // The welcome note, the note and its conflict copy.
    await expect.poll(() => page.locator(".notes-count").innerText(), { timeout: 5000 }).toBe("3");

    // The conflict copy opens as the other computer wrote it; typed in, only the edited block changes.
    await page.locator(".note-entry", { hasText: "Plan (conflict)" }).click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Plan (conflict)");
    await region(page).focus();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" Z");
    await expect.poll(() => contentOf("Plan (conflict)"), { timeout: 5000 }).not.toBe(theirs);
    expect(editProblems(theirs, (await contentOf("Plan (conflict)"))!, " Z")).toEqual([]);

    // Typing in the note while another program rewrites it keeps that text as it came.
    await page
      .locator(".note-entry")
      .filter({ has: page.locator(".note-entry-title", { hasText: /^Plan$/ }) })
      .click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Plan");
    await region(page).focus();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" Z");
    await writeElsewhere(note.fileName, other);
    await expect.poll(() => contentOf("Plan (changed elsewhere)"), { timeout: 5000 }).toBe(other);
    await expect.poll(() => contentOf("Plan"), { timeout: 5000 }).not.toBe(mine);
    expect(editProblems(mine, (await contentOf("Plan"))!, " Z")).toEqual([]);
  });
});

describe.skipIf(!noteCommands)("notes changed elsewhere, in the list", () => {
  it("moves a note to the top of the list when another program edits it", async () => {
    const page = await openNotes(harness);
    await page.locator(".note-entry", { hasText: "Welcome to Notes" }).waitFor();
    await writeElsewhere("Groceries.md", "# Groceries\n\n- Bread\n");
    await expect.poll(() => page.locator(".note-entry").first().innerText(), { timeout: 5000 }).toContain("Groceries");
    const [, welcome] = await notes();
    expect(welcome.title).toBe("Welcome to Notes");
    await writeElsewhere(welcome.fileName, "# Welcome to Notes\n\nEdited on the laptop.\n");
    await expect
      .poll(() => page.locator(".note-entry").first().innerText(), { timeout: 5000 })
      .toContain("Welcome to Notes");
    expect(await contentOf("Welcome to Notes")).toContain("Edited on the laptop.");
  });

  it("shows a synchroniser's conflict copy as a note of its own", async () => {
    const page = await openNotes(harness);
    const [welcome] = await notes();
    const base = welcome.fileName.replace(/\.md$/, "");
    await writeElsewhere(`${base}.sync-conflict-20260302-101500-ABCDEFG.md`, "# Welcome to Notes\n\nThe laptop's text.\n");
    await page.locator(".note-entry", { hasText: "Welcome to Notes (conflict)" }).waitFor({ timeout: 5000 });
    expect(await contentOf("Welcome to Notes (conflict)")).toContain("The laptop's text.");
    // A synchroniser's temporary file is left alone.
    await writeElsewhere(`~syncthing~${base}.md.tmp`, "half a file");
    await writeElsewhere("Groceries.md", "# Groceries\n");
    await page.locator(".note-entry", { hasText: "Groceries" }).waitFor({ timeout: 5000 });
    expect((await notes()).some((note) => note.fileName.includes("syncthing"))).toBe(false);
  });
});
