// The notes workspace end to end: the real core behind `vyn --serve`, the
// built interface in Chromium, notes checked in the core and on disk.
import { mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreImplements, useCoreAndBrowser } from "./harness";
import { openNotes, region, titleField } from "./notesSupport";

interface NoteMetadata {
  id: string;
  title: string;
  fileName: string;
  updatedAt: number;
}

interface Note extends NoteMetadata {
  content: string;
}

const harness = useCoreAndBrowser();
const noteCommands = await coreImplements("list_notes");
const notesSuite = describe.skipIf(!noteCommands);

const entry = (page: Page, title: string) => page.locator(".note-entry", { hasText: title });

async function notes(): Promise<NoteMetadata[]> {
  return harness.core().invoke<NoteMetadata[]>("list_notes");
}

async function noteNamed(title: string): Promise<Note> {
  const found = (await notes()).find((note) => note.title === title);
  if (!found) throw new Error(`no note titled ${title}`);
  return harness.core().invoke<Note>("read_note", { id: found.id });
}

/** Waits until the core holds the expected Markdown under the title. */
async function savedContent(title: string, expected: string): Promise<void> {
  await expect.poll(async () => (await noteNamed(title).catch(() => null))?.content, { timeout: 5000 }).toBe(expected);
}

async function renameFieldFocused(page: Page): Promise<void> {
  await expect.poll(() => page.evaluate(() => document.activeElement?.className)).toBe("note-rename-field");
}

function noteFile(fileName: string): string {
  const folder = join(harness.core().dataHome, "com.vyn.productivity", "notes");
  return readFileSync(join(folder, fileName), "utf8");
}

notesSuite("notes workspace", () => {
  it("opens the welcome note, creates a note and saves typed blocks as Markdown", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    expect(await region(page).locator("h1").innerText()).toBe("Welcome to Notes 📝");
    expect(await region(page).locator("ul.task-list input[type=checkbox]").count()).toBe(3);

    await page.getByTitle("Create new note (Ctrl+N)").click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
    await expect.poll(() => page.locator(".notes-count").innerText()).toBe("2");
    expect(await region(page).getAttribute("data-placeholder")).toBe(
      "Write your note here... (Type '/' for rich blocks)",
    );

    await titleField(page).fill("Groceries");
    await region(page).click();
    await page.keyboard.type("## Shopping");
    expect(await region(page).locator("h2").innerText()).toBe("Shopping");
    await page.keyboard.press("Enter");
    await page.keyboard.type("[] Milk");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Bread & <butter>");
    await region(page).locator("ul.task-list input[type=checkbox]").first().click();

    const expected = "## Shopping\n\n- [x] Milk\n- [ ] Bread & <butter>";
    await savedContent("Groceries", expected);
    const saved = await noteNamed("Groceries");
    expect(noteFile(saved.fileName)).toBe(expected);

    // A fresh page loads the note from the core again, the most recent first.
    await page.reload();
    await page.getByTitle("Menu & Options").click();
    await page.getByRole("menuitem", { name: "Notes Workspace" }).click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Groceries");
    expect(await region(page).locator("h2").innerText()).toBe("Shopping");
    const boxes = region(page).locator("ul.task-list input[type=checkbox]");
    expect(await boxes.evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).checked))).toEqual([
      true,
      false,
    ]);
    expect(await region(page).locator("ul.task-list li").nth(1).innerText()).toBe("Bread & <butter>");
  });

  it("finds notes by text and by title, and clears the search at once", async () => {
    await harness.core().invoke("create_note", { input: { title: "Recipes", content: "Knead the dough for ten minutes." } });
    const page = await openNotes(harness);
    const search = page.getByPlaceholder("Search notes... (Ctrl+K)");
    await search.fill("DOUGH");
    await expect.poll(() => page.locator(".note-entry").count()).toBe(1);
    expect(await entry(page, "Recipes").locator(".note-entry-snippet").innerText()).toContain("Knead the dough");

    await search.fill("welcome");
    await expect.poll(() => page.locator(".note-entry .note-entry-title").allInnerTexts()).toEqual(["Welcome to Notes"]);
    await search.fill("nothing like this");
    await page.getByText("No matching notes").waitFor();

    await page.getByRole("button", { name: "Clear search" }).click();
    expect(await page.locator(".note-entry").count()).toBe(2);
    expect(await search.inputValue()).toBe("");
  });

  it("renames and deletes notes down to the empty state", async () => {
    await harness.core().invoke("create_note", { input: { title: "Draft", content: "draft text" } });
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Draft");

    await entry(page, "Draft").hover();
    await entry(page, "Draft").getByTitle("Rename Note").click();
    await renameFieldFocused(page);
    await page.keyboard.press("Control+A");
    await page.keyboard.type("  Final  ");
    await page.keyboard.press("Enter");
    await entry(page, "Final").waitFor();
    await expect.poll(() => titleField(page).inputValue()).toBe("Final");
    expect((await notes()).map((note) => note.title)).toContain("Final");

    // Renaming to blank text keeps the title.
    await entry(page, "Final").hover();
    await entry(page, "Final").getByTitle("Rename Note").click();
    await renameFieldFocused(page);
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Enter");
    await entry(page, "Final").waitFor();

    await entry(page, "Final").hover();
    await entry(page, "Final").getByTitle("Delete Note").click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    await entry(page, "Welcome to Notes").hover();
    await entry(page, "Welcome to Notes").getByTitle("Delete Note").click();
    await page.getByText("No Note Selected").waitFor();
    await page.getByText("No notes yet").waitFor();
    expect(await notes()).toEqual([]);

    await page.getByRole("button", { name: "Create Note" }).click();
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
  });

  it("runs slash menu entries and leaves unmatched slashes as text", async () => {
    const page = await openNotes(harness);
    await page.keyboard.press("Control+n");
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
    await region(page).click();
    await page.keyboard.type("path a/zz");
    expect(await page.locator(".slash-menu").count()).toBe(0);
    await page.keyboard.press("Enter");
    await page.keyboard.type("/co");
    await expect.poll(() => page.locator(".slash-entry .slash-label").allInnerTexts()).toEqual(["Code Block"]);
    await page.keyboard.press("Enter");
    await region(page).locator("pre code").waitFor();
    expect(await region(page).locator("pre code").innerText()).toBe("// code here");
    await savedContent("Untitled Note", "path a/zz\n\n```\n// code here\n```");

    await page.keyboard.type("/");
    await page.locator(".slash-menu").waitFor();
    expect(await page.locator(".slash-title").textContent()).toBe("Basic blocks");
    expect(await page.locator(".slash-entry").count()).toBe(10);
    await page.keyboard.press("Escape");
    expect(await page.locator(".slash-menu").count()).toBe(0);
  });

  it("turns typed markers, toolbar buttons and shortcuts into blocks and marks", async () => {
    const page = await openNotes(harness);
    await page.keyboard.press("Control+n");
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
    await region(page).click();
    await page.keyboard.type("# Big");
    await page.keyboard.press("Enter");
    await page.keyboard.type("- first");
    await page.keyboard.press("Enter");
    await page.keyboard.type("second");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.keyboard.type("1. one");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.keyboard.type("> wise words");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await savedContent("Untitled Note", "# Big\n\n- first\n- second\n\n1. one\n\n> wise words");

    await page.keyboard.type("plain ");
    await page.keyboard.press("Control+b");
    await page.keyboard.type("bold");
    await page.keyboard.press("Control+b");
    await page.keyboard.type(" ");
    await page.keyboard.press("Control+i");
    await page.keyboard.type("slanted");
    await page.keyboard.press("Control+i");
    await page.keyboard.type(" ");
    await page.keyboard.press("Control+Shift+X");
    await page.keyboard.type("gone");
    await page.keyboard.press("Control+Shift+X");
    await page.keyboard.press("Enter");
    await page.getByTitle("Inline Code (Ctrl+E)").click();
    await savedContent(
      "Untitled Note",
      "# Big\n\n- first\n- second\n\n1. one\n\n> wise words\n\nplain **bold** *slanted* ~~gone~~\n\n`code`",
    );
  });

  it("grows a check list with Enter, leaves it from an empty item and types on after inline code", async () => {
    const page = await openNotes(harness);
    await page.keyboard.press("Control+n");
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
    await region(page).click();
    await page.getByTitle("Interactive To-do Checklist").click();
    await page.keyboard.type("task one");
    await page.keyboard.press("Enter");
    await page.keyboard.type("task two");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.keyboard.type("/todo");
    await page.keyboard.press("Enter");
    await region(page).locator("ul.task-list").nth(1).waitFor();
    await page.keyboard.type("three");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Control+e");
    await page.keyboard.type("x=1");
    await page.keyboard.press("End");
    await page.keyboard.type(" after code");
    await savedContent("Untitled Note", "- [ ] task one\n- [ ] task two\n\n- [ ] three\n\n`x=1` after code");
    expect(await region(page).locator("ul.task-list > li > input[type=checkbox]").count()).toBe(3);
  });

  it("formats a selection from the selection toolbar and makes only safe links", async () => {
    await harness.core().invoke("create_note", { input: { title: "Marks", content: "alpha beta gamma" } });
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Marks");
    const selectWord = async (word: string) => {
      await page.evaluate((wanted) => {
        const paragraph = document.querySelector(".wysiwyg-editor p")!;
        const walker = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const at = node.textContent!.indexOf(wanted);
          if (at < 0) continue;
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + wanted.length);
          getSelection()!.removeAllRanges();
          getSelection()!.addRange(range);
          return;
        }
      }, word);
      await region(page).dispatchEvent("mouseup");
      await page.locator(".selection-toolbar").waitFor();
    };
    await region(page).click();
    await selectWord("alpha");
    await page.locator(".selection-toolbar").getByTitle("Bold", { exact: true }).click();
    await savedContent("Marks", "**alpha** beta gamma");

    let answer = "javascript:alert(1)";
    page.on("dialog", (dialog) => {
      expect(dialog.message()).toBe("Enter link URL (https://example.com):");
      expect(dialog.defaultValue()).toBe("https://");
      void dialog.accept(answer);
    });
    await selectWord("beta");
    await page.locator(".selection-toolbar").getByTitle("Link", { exact: true }).click();
    expect(await region(page).locator("a").count()).toBe(0);
    answer = "  https://example.com/b_c  ";
    await selectWord("beta");
    await page.locator(".selection-toolbar").getByTitle("Link", { exact: true }).click();
    await savedContent("Marks", "**alpha** [beta](https://example.com/b_c) gamma");

    await selectWord("gamma");
    await page.locator(".selection-toolbar").getByTitle("To-do list").click();
    await expect.poll(async () => (await noteNamed("Marks")).content).toMatch(/- \[ \] gamma$/);
  });

  it("pastes copied HTML as the blocks it saves as, without images, scripts or unsafe links", async () => {
    const page = await openNotes(harness);
    await page.keyboard.press("Control+n");
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
    await region(page).click();
    const paste = (html: string, text: string) =>
      region(page).evaluate(
        (element, [html, text]) => {
          const data = new DataTransfer();
          if (html) data.setData("text/html", html);
          data.setData("text/plain", text);
          element.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
        },
        [html, text],
      );
    await paste(
      '<meta charset="utf-8"><h2 style="color:red">Pasted</h2><p>with <b>bold</b> and <img src="http://example.invalid/x.png">' +
        '<a href="javascript:alert(1)">bad</a> <a href="https://ok.example/">good</a></p><script>window.hacked = 1</script>',
      "Pasted with bold",
    );
    expect(await region(page).locator("img, script, [style]").count()).toBe(0);
    expect(await region(page).locator("h2").innerText()).toBe("Pasted");
    expect(await region(page).locator("a").count()).toBe(1);
    await savedContent(
      "Untitled Note",
      "## Pasted\n\nwith **bold** and [bad](javascript:alert(1)) [good](https://ok.example/)",
    );
    expect(await page.evaluate(() => (window as { hacked?: number }).hacked)).toBeUndefined();
  });

  it("saves the open note before Ctrl+N opens a new one", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    await titleField(page).fill("Quickly");
    await page.keyboard.press("Control+n");
    await expect.poll(() => titleField(page).inputValue()).toBe("Untitled Note");
    const welcome = await noteNamed("Quickly");
    expect(welcome.content.startsWith("# Welcome to Notes 📝\n\n")).toBe(true);
  });

  it("saves text typed just before leaving for the planner", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    await region(page).locator("p").first().click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Last words.");
    await page.getByTitle("Menu & Options").click();
    await page.getByRole("menuitem", { name: "Today Planner" }).click();
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await expect
      .poll(async () => (await noteNamed("Welcome to Notes")).content)
      .toContain("Your local-first, distraction-free markdown writing workspace. Last words.");
  });

  it("folds the list away and back with Ctrl+\\ and the sidebar buttons", async () => {
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
    const frameWidth = () => page.locator(".notes-sidebar-frame").evaluate((frame) => frame.getBoundingClientRect().width);
    await page.getByTitle("Collapse sidebar (Ctrl+\\)").click();
    await expect.poll(frameWidth).toBe(0);
    await page.getByTitle("Expand sidebar (Ctrl+\\)").click();
    await expect.poll(frameWidth).toBe(288);
    await page.keyboard.press("Control+\\");
    await expect.poll(frameWidth).toBe(0);
    await page.keyboard.press("Control+k");
    await expect.poll(frameWidth).toBe(288);
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute("placeholder")))
      .toBe("Search notes... (Ctrl+K)");
  });

  it("opens hostile Markdown as text, with no script and no unsafe link", async () => {
    await harness.core().invoke("create_note", {
      input: {
        title: "Hostile",
        content: "[click](javascript:alert(1))\n\n<img src=x onerror=alert(2)>\n\n[safe](https://example.com/a_b_c)",
      },
    });
    const page = await openNotes(harness);
    await expect.poll(() => titleField(page).inputValue()).toBe("Hostile");
    expect(await region(page).locator("img, script").count()).toBe(0);
    const links = region(page).locator("a");
    expect(await links.count()).toBe(1);
    expect(await links.getAttribute("href")).toBe("https://example.com/a_b_c");
    expect(await links.getAttribute("rel")).toBe("noopener noreferrer");
    expect(await region(page).innerText()).toContain("[click](javascript:alert(1))");
  });

  it("shows the workspace in the light and the dark theme", async () => {
    const folder = fileURLToPath(new URL("../screenshots/", import.meta.url));
    mkdirSync(folder, { recursive: true });
    await harness.core().invoke("create_note", {
      input: { title: "Project ideas", content: "## Next\n\n- [ ] Sketch the layout\n- [x] Pick colours" },
    });
    for (const scheme of ["light", "dark"] as const) {
      const page = await openNotes(harness, scheme);
      await titleField(page).waitFor();
      await entry(page, "Welcome to Notes").click();
      await expect.poll(() => titleField(page).inputValue()).toBe("Welcome to Notes");
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: `${folder}notes-${scheme}.png` });
      await region(page).locator("p").first().click();
      await page.keyboard.press("End");
      await page.keyboard.type(" /");
      await page.locator(".slash-menu").waitFor();
      await page.waitForTimeout(250); // let the popover finish fading in
      await page.screenshot({ path: `${folder}notes-slash-${scheme}.png` });
      await page.keyboard.press("Escape");
      await region(page).locator("p").first().dblclick();
      await page.locator(".selection-toolbar").waitFor();
      await page.waitForTimeout(250);
      await page.screenshot({ path: `${folder}notes-selection-${scheme}.png` });
      await page.keyboard.press("Control+\\");
      await page.waitForTimeout(300); // the sidebar's width animation
      await page.screenshot({ path: `${folder}notes-collapsed-${scheme}.png` });
      await page.close();
    }
    expect(readdirSync(folder).filter((name) => name.startsWith("notes-"))).toHaveLength(8);
  });
});
