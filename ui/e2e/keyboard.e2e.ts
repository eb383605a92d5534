// Every task of the interface done with the keyboard alone, through the real
// core: the focus is visible at every step and never falls to the page when a
// menu, a dialog or a row goes away; what a screen reader hears is checked in
// the live region and the accessibility tree.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { useCoreAndBrowser } from "./harness";
import { shellState } from "./clipboardSupport";
import {
  announcements,
  atMoment,
  expectFocusVisible,
  focusedName,
  plannedData,
  tabTo,
} from "./accessibilitySupport";

const harness = useCoreAndBrowser();

async function openMain(): Promise<Page> {
  await harness.restartCore(plannedData());
  const page = await harness.session().newPage(harness.core().url(), atMoment);
  await page.getByRole("heading", { name: "Today" }).waitFor();
  await page.getByText("Review pull requests").first().waitFor();
  return page;
}

const row = (page: Page, title: string) => page.locator("li.task-row", { hasText: title });

/** Waits until the live region has said `text` (among everything it said). */
async function heard(page: Page, text: string | RegExp): Promise<void> {
  await expect
    .poll(async () => (await announcements(page)).some((said) => (typeof text === "string" ? said === text : text.test(said))), {
      timeout: 10_000,
      message: `the live region never said ${text}`,
    })
    .toBe(true);
}

/** Opens the workspace menu from its button and walks down to `entry`. */
async function chooseInMenu(page: Page, entry: string): Promise<void> {
  expect(await focusedName(page)).toBe("Menu & Options");
  await page.keyboard.press("Enter");
  await page.getByRole("menu").waitFor();
  for (let step = 0; step < 12 && (await focusedName(page)) !== entry; step += 1) {
    await expectFocusVisible(page, `menu entry ${step}`);
    await page.keyboard.press("ArrowDown");
  }
  await expectFocusVisible(page, entry);
  await page.keyboard.press("Enter");
  await page.getByRole("menu").waitFor({ state: "detached" });
}

describe("keyboard only", () => {
  it("adds, starts, pauses, resumes, stops, completes and deletes tasks", async () => {
    const page = await openMain();

    await tabTo(page, "Task title");
    await page.keyboard.type("Water the plants");
    await page.keyboard.press("Enter");
    await row(page, "Water the plants").waitFor();
    expect(await focusedName(page)).toBe("Task title");

    await tabTo(page, "Start focus timer on this task: Water the plants");
    await page.keyboard.press("Enter");
    await heard(page, "Focus session started: Water the plants, 25 minutes");
    await expectFocusVisible(page, "after starting");

    // The card's one button goes from Pause to Resume and back, keeping the focus.
    await tabTo(page, "Pause", { backwards: true });
    await page.keyboard.press("Enter");
    await heard(page, /^Focus session paused: Water the plants, 2[45] minutes left$/);
    await expect.poll(() => focusedName(page)).toBe("Resume");
    await page.keyboard.press("Enter");
    await heard(page, "Focus session resumed: Water the plants");
    await expect.poll(() => focusedName(page)).toBe("Pause");

    // The stop button goes with the session; the focus stays in the card.
    await tabTo(page, "Stop timer");
    await page.keyboard.press("Enter");
    await heard(page, "Focus session stopped: Water the plants");
    await expectFocusVisible(page, "after stopping");
    expect(await focusedName(page)).toBe("Start");

    // Completing the card's task: the next card (or the composer) takes the focus.
    await tabTo(page, "Complete");
    const cardTitle = () => page.evaluate(() => document.querySelector(".focus-card .focus-title")?.textContent ?? "");
    const cardTask = await cardTitle();
    await page.keyboard.press("Enter");
    await expect.poll(cardTitle).not.toBe(cardTask);
    await expectFocusVisible(page, "after completing the card's task");

    // A row completed from its check: the next row's check has the focus.
    const pending = page.locator("ul[aria-label='Pending tasks'] li.task-row");
    const before = await pending.evaluateAll((rows) => rows.map((r) => r.querySelector(".task-title")!.textContent!));
    await tabTo(page, `Mark as complete: ${before[0]}`, { most: 60 });
    await page.keyboard.press("Enter");
    await expect.poll(() => pending.count()).toBe(before.length - 1);
    await expect.poll(() => focusedName(page)).toBe(`Mark as complete: ${before[1]}`);
    await expectFocusVisible(page, "after completing a row");

    // Deleting: the same button of the next row takes the focus.
    await tabTo(page, `Delete task: ${before[1]}`);
    await page.keyboard.press("Enter");
    await expect.poll(() => pending.count()).toBe(before.length - 2);
    await expect.poll(() => focusedName(page)).toBe(`Delete task: ${before[2]}`);
    await expectFocusVisible(page, "after deleting a row");
    expect((await harness.core().invoke<Array<{ title: string }>>("get_tasks")).map((task) => task.title)).not.toContain(
      before[1],
    );
  });

  it("opens the menu, leaves it with Escape, chooses in it and works the settings", async () => {
    const page = await openMain();
    await tabTo(page, "Menu & Options");
    await page.keyboard.press("Enter");
    await page.getByRole("menu").waitFor();
    expect(await focusedName(page)).toBe("Today Planner");
    await expectFocusVisible(page, "the menu's first entry");
    await page.keyboard.press("ArrowDown");
    expect(await focusedName(page)).toBe("Focus History");
    await page.keyboard.press("Escape");
    await page.getByRole("menu").waitFor({ state: "detached" });
    expect(await focusedName(page)).toBe("Menu & Options");
    await expectFocusVisible(page, "after Escape");

    await chooseInMenu(page, "Focus History");
    await page.getByRole("heading", { name: "Focus" }).waitFor();
    expect(await focusedName(page)).toBe("Menu & Options");
    await expectFocusVisible(page, "after choosing a workspace");

    // Settings: the theme is one radio group moved with the arrows.
    await chooseInMenu(page, "Settings");
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    await expectFocusVisible(page, "the opened dialog");
    await tabTo(page, "System");
    const themeRadios = dialog.getByRole("radiogroup", { name: "Theme" }).getByRole("radio");
    expect(await themeRadios.evaluateAll((radios) => radios.map((radio) => radio.tabIndex))).toEqual([0, -1, -1]);
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => focusedName(page)).toBe("Light");
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe("light");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    await expectFocusVisible(page, "the Dark radio in the dark theme");
    expect(await dialog.getByRole("radio", { name: "Dark" }).getAttribute("aria-checked")).toBe("true");
    await page.keyboard.press("ArrowRight"); // wraps around to System
    await expect.poll(() => focusedName(page)).toBe("System");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await expect.poll(() => focusedName(page)).toBe("Light");

    await tabTo(page, "Announce minutes left");
    await page.keyboard.press("Space");
    await expect
      .poll(async () => (await harness.core().invoke<{ announceMinutes: boolean }>("get_settings")).announceMinutes)
      .toBe(false);
    await expect
      .poll(() => dialog.getByRole("switch", { name: "Announce minutes left" }).getAttribute("aria-checked"))
      .toBe("false");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await focusedName(page)).toBe("Menu & Options");
    await expectFocusVisible(page, "after Escape closed the settings");

    await chooseInMenu(page, "Settings");
    await dialog.waitFor();
    await tabTo(page, "Done");
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    expect(await focusedName(page)).toBe("Menu & Options");
    await expectFocusVisible(page, "after Done closed the settings");
  });

  it("makes, searches, opens and deletes notes, and says when a save fails", async () => {
    const page = await openMain();
    await tabTo(page, "Menu & Options");
    await chooseInMenu(page, "Notes Workspace");
    await page.getByRole("heading", { name: "Welcome to Notes" }).waitFor();
    // The to-do boxes are named by their items, the H1 button by what it shows.
    await page.getByRole("checkbox", { name: "Create your first note" }).waitFor();
    expect(await page.getByRole("button", { name: "H1, Heading 1" }).count()).toBe(1);

    // Ctrl+N makes a note; its title field and the text are reached by Tab.
    await page.keyboard.press("Control+n");
    await expect.poll(() => page.getByLabel("Note title", { exact: true }).first().inputValue()).toBe("Untitled Note");
    await expectFocusVisible(page, "after Ctrl+N");
    await tabTo(page, "Note title", { most: 60 });
    await page.keyboard.press("Control+a");
    await page.keyboard.type("Groceries");
    await tabTo(page, "Note text");
    await page.keyboard.type("milk and bread");
    await expect
      .poll(async () => {
        const notes = await harness.core().invoke<Array<{ id: string; title: string }>>("list_notes");
        const note = notes.find((entry) => entry.title === "Groceries");
        return note ? (await harness.core().invoke<{ content: string }>("read_note", { id: note.id })).content : null;
      })
      .toBe("milk and bread");

    // A save that fails is said, not only logged.
    const notes = await harness.core().invoke<Array<{ title: string; fileName: string }>>("list_notes");
    const groceries = notes.find((entry) => entry.title === "Groceries")!;
    mkdirSync(join(harness.core().dataHome, "com.vyn.productivity", "notes", `${groceries.fileName}.tmp`));
    await page.keyboard.type(", eggs");
    await heard(page, /^Could not save the note "Groceries"\. Your text is kept/);
    await expectFocusVisible(page, "typing on after a failed save");

    // Ctrl+N typed in the text: the new note's title field takes the focus
    // the old editor had.
    await page.keyboard.press("Control+n");
    await expect.poll(() => focusedName(page)).toBe("Note title");
    expect(await page.getByLabel("Note title", { exact: true }).first().inputValue()).toBe("Untitled Note");
    await expectFocusVisible(page, "the new note's title field");

    // Ctrl+K finds notes (in the text it would make a link).
    await page.keyboard.press("Control+k");
    await expect.poll(() => focusedName(page)).toBe("Search notes");
    await expectFocusVisible(page, "the notes search field");
    await page.keyboard.type("Welcome");
    await expect.poll(() => page.locator(".note-entry").count()).toBe(1);
    await tabTo(page, /^Welcome to Notes/);
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByLabel("Note title", { exact: true }).first().inputValue()).toBe("Welcome to Notes");
    expect(await focusedName(page)).toMatch(/^Welcome to Notes/);

    // Deleting the entry that has the focus hands it on, never to the page.
    await tabTo(page, "Delete Note: Welcome to Notes");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".note-entry", { hasText: "Welcome to Notes" }).count()).toBe(0);
    await expectFocusVisible(page, "after deleting a note");
  });

  it("filters, picks and copies in the clipboard panel, heard through the combobox", async () => {
    await harness.restartCore(plannedData());
    const page = await harness.session().newPage(harness.core().url("clipboard_panel"), atMoment);
    await page.setViewportSize({ width: 500, height: 420 });
    const field = page.getByRole("combobox", { name: "Search clipboard history" });
    await field.waitFor();
    await page.getByRole("option").nth(5).waitFor();
    await expect.poll(() => focusedName(page)).toBe("Search clipboard history");
    await expectFocusVisible(page, "the panel's search field");

    const activeOption = () =>
      page.evaluate(() => {
        const id = document.activeElement?.getAttribute("aria-activedescendant");
        const option = id ? document.getElementById(id) : null;
        return option ? { text: option.textContent, selected: option.getAttribute("aria-selected") } : null;
      });
    expect(await activeOption()).toEqual({
      text: expect.stringContaining("Prompts: Please summarise this thread"),
      selected: "true",
    });
    await page.keyboard.press("ArrowDown");
    expect(await activeOption()).toEqual({
      text: expect.stringMatching(/^Commands: git rebase -i origin\/main.*, 5 minutes ago$/),
      selected: "true",
    });
    expect(await page.getByRole("listbox", { name: "Clipboard history" }).ariaSnapshot()).toContain(
      'option "Commands: git rebase -i origin/main , 5 minutes ago" [selected]',
    );

    await page.keyboard.type("npm");
    await heard(page, "1 result");
    await page.keyboard.press("Tab");
    await heard(page, "No results in Prompts");
    expect(await focusedName(page)).toBe("Search clipboard history");
    await page.keyboard.press("Shift+Tab");
    await expect.poll(async () => (await announcements(page)).at(-1)).toBe("1 result");
    expect(await activeOption()).toEqual({ text: expect.stringContaining("npm run build -- --watch"), selected: "true" });
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await shellState(harness.core())).clipboard).toBe("npm run build -- --watch");
  });

  it("hears the highlighted card of the history detail while typing in its search field", async () => {
    const page = await openMain();
    await tabTo(page, "Menu & Options");
    await chooseInMenu(page, "Clipboard History");
    await page.getByRole("heading", { name: "History Workspace" }).waitFor();
    await tabTo(page, /^Recent Activity/);
    await page.keyboard.press("Enter");
    await page.getByRole("heading", { name: "Complete Stream" }).waitFor();
    const field = page.getByRole("combobox", { name: "Search all" });
    await field.focus();
    await expectFocusVisible(page, "the history search field");
    const activeCell = () =>
      page.evaluate(() => {
        const id = document.activeElement?.getAttribute("aria-activedescendant");
        return id ? document.getElementById(id)?.textContent : null;
      });
    expect(await activeCell()).toMatch(/^Prompts·2m ago, 2 minutes ago:/);
    await page.keyboard.press("ArrowDown");
    expect(await activeCell()).toMatch(/^Commands·5m ago, 5 minutes ago:.*git rebase -i origin\/main/);
    expect(await page.getByRole("grid", { name: "Complete Stream" }).getByRole("row", { selected: true }).count()).toBe(1);
  });
});

describe("timer announcements", () => {
  it("say the session's changes and the minutes left while the mini timer shows, unless turned off", async () => {
    await harness.restartCore(plannedData());
    const task = (await harness.core().invoke<Array<{ id: string; title: string }>>("get_tasks"))[0];
    const pill = await harness.session().newPage(harness.core().url("floating_timer"), atMoment);
    await pill.setViewportSize({ width: 44, height: 20 });
    await pill.getByTitle("Click to open vyn").waitFor();
    await pill.waitForFunction(() => document.querySelector("[data-live-region]") !== null);

    // 61 seconds: two minutes when it starts, one minute left a second later.
    await harness.core().invoke("start_timer", { input: { taskId: task.id, duration: 61 } });
    await heard(pill, `Focus session started: ${task.title}, 2 minutes`);
    await heard(pill, "1 minute left");
    await harness.core().invoke("stop_timer");
    await heard(pill, `Focus session stopped: ${task.title}`);

    // Turned off, the minutes go unsaid; the changes are still said.
    await harness.core().invoke("update_settings", { input: { announceMinutes: false } });
    await pill.reload();
    await pill.waitForFunction(() => document.querySelector("[data-live-region]") !== null);
    await harness.core().invoke("start_timer", { input: { taskId: task.id, duration: 61 } });
    await heard(pill, `Focus session started: ${task.title}, 2 minutes`);
    await expect
      .poll(async () => (await harness.core().invoke<{ remainingSecs: number }>("get_timer_state")).remainingSecs, {
        timeout: 10_000,
      })
      .toBeLessThan(58);
    await harness.core().invoke("stop_timer");
    await heard(pill, `Focus session stopped: ${task.title}`);
    expect(await announcements(pill)).toEqual([
      `Focus session started: ${task.title}, 2 minutes`,
      `Focus session stopped: ${task.title}`,
    ]);

    // A session that runs out.
    await harness.core().invoke("start_timer", { input: { taskId: task.id, duration: 2 } });
    await heard(pill, `Focus session completed: ${task.title}`);
  });
});
