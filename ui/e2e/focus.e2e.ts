// Today's plan across days and the Focus view, end to end: stored tasks from
// earlier days in the data folder before the core starts, the core and the
// page on a clock started at a chosen instant in a time zone west of
// Greenwich, the real tick loop ending a real 2-second session.
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreImplements, defaultStart, localDate, type PageOptions, useCoreAndBrowser, zone } from "./harness";

const harness = useCoreAndBrowser();
const historyCommand = await coreImplements("get_focus_history");
const focusSuite = describe.skipIf(!historyCommand);

const hour = 3_600_000;
const day = 24 * hour;

/** The short weekday of an instant in `zone` ("Mon"). */
function weekday(ms: number): string {
  return new Intl.DateTimeFormat("en-US", { timeZone: zone, weekday: "short" }).format(new Date(ms));
}

interface StoredTask {
  id: string;
  title: string;
  scheduledTime: string | null;
  scheduledDate: string | null;
  duration: number;
  createdAt: number;
  completedAt: number | null;
  status: "pending" | "in_progress" | "completed";
}

let counter = 0;
function stored(title: string, fields: Partial<StoredTask>): StoredTask {
  counter += 1;
  return {
    id: `00000000-0000-4000-8000-${String(counter).padStart(12, "0")}`,
    title,
    scheduledTime: null,
    scheduledDate: null,
    duration: 1500,
    createdAt: defaultStart - day,
    completedAt: null,
    status: "pending",
    ...fields,
  };
}

function storeFile(tasks: StoredTask[]): string {
  return JSON.stringify(
    { tasks, activeTaskId: null, timerState: null, floatingWindowPosition: null, lastSaved: 0 },
    null,
    2,
  );
}

const historyFile = (sessions: object[]) => JSON.stringify({ sessions }, null, 2);

async function openMain(options: PageOptions = {}): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url(), options);
  await page.getByRole("heading", { name: "Today" }).waitFor();
  return page;
}

async function openFocusView(page: Page): Promise<void> {
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Focus History" }).click();
  await page.getByRole("heading", { name: "Focus" }).waitFor();
}

const row = (page: Page, title: string) => page.locator("li.task-row", { hasText: title });

/** A month of use: yesterday's open and finished work, today's, and 240 tasks done weeks ago. */
function monthOfUse(now: number) {
  const yesterday = now - day;
  const tasks = [
    stored("Draft the budget", { scheduledDate: localDate(yesterday), scheduledTime: "10:00", createdAt: yesterday }),
    stored("Send the invoices", {
      scheduledDate: localDate(yesterday),
      createdAt: yesterday,
      status: "completed",
      completedAt: yesterday + 60_000,
    }),
    stored("Water the plants", {
      scheduledDate: localDate(now - 3 * day),
      createdAt: now - 3 * day,
      status: "completed",
      completedAt: now - 60_000,
    }),
    stored("Plan today", { scheduledDate: localDate(now), createdAt: now - 120_000 }),
  ];
  for (let index = 0; index < 240; index++) {
    const at = now - (10 + (index % 20)) * day;
    tasks.push(stored(`Old task ${index}`, { scheduledDate: localDate(at), createdAt: at, status: "completed", completedAt: at + hour }));
  }
  const sessions = [];
  for (let back = 1; back <= 13; back++) {
    if (back === 6) continue; // a day off
    const start = now - back * day;
    sessions.push({
      taskId: tasks[0].id,
      taskTitle: back % 2 ? "Draft the budget" : "Read the quarterly report",
      startTime: start,
      endTime: start + 1500_000,
      focusedSecs: (back % 4) * 900 + 600,
      outcome: "completed",
    });
  }
  return { tasks, sessions };
}

focusSuite("today across days", () => {
  it("carries yesterday's open task over with its day, and leaves earlier completions to the Focus view", async () => {
    const now = defaultStart;
    const { tasks, sessions } = monthOfUse(now);
    const storeText = storeFile(tasks);
    const core = await harness.restartCore(
      { "vyn_store.json": storeText, "focus_sessions.json": historyFile(sessions) },
      { clockStart: now },
    );
    const page = await openMain();

    const carried = row(page, "Draft the budget");
    await carried.waitFor();
    expect(await carried.locator(".day-tag").innerText()).toBe(weekday(now - day));
    expect(await carried.locator(".day-tag").getAttribute("title")).toMatch(/^Planned for \w+day, \w+ \d+/);
    expect(await carried.locator(".badge-passed, .badge-now").count()).toBe(0);
    await row(page, "Water the plants").waitFor();
    await row(page, "Plan today").waitFor();
    expect(await row(page, "Send the invoices").count()).toBe(0);
    // A short Today out of 244 stored tasks, and the badge counts what it shows.
    expect(await page.locator("li.task-row").count()).toBe(3);
    expect(await page.getByText("1 of 3 completed").isVisible()).toBe(true);
    // Carried-over work comes first.
    expect(await page.locator("ul[aria-label='Pending tasks'] li.task-row").first().innerText()).toContain("Draft the budget");
    // Showing the plan changes nothing stored: the file is as it was written.
    expect(await core.invoke("get_tasks")).toEqual(tasks);
    expect(readFileSync(join(core.dataHome, "com.vyn.productivity", "vyn_store.json"), "utf8")).toBe(storeText);

    await openFocusView(page);
    const earlier = page.getByRole("region", { name: "Completed on earlier days" });
    await earlier.getByText("Send the invoices").waitFor();
    expect(await earlier.locator(".section-count").innerText()).toBe("241");
    expect(await earlier.getByText("Draft the budget").count()).toBe(0);
    expect(await earlier.getByText("Water the plants").count()).toBe(0);
    // The rest of the month is a click away.
    expect(await earlier.locator("li.task-row").count()).toBe(60);
    await earlier.getByRole("button", { name: /Show more/ }).click();
    expect(await earlier.locator("li.task-row").count()).toBe(120);

    // Restoring a task brings it back to Today, carried over from its day.
    await earlier.locator("li.task-row", { hasText: "Send the invoices" }).getByTitle("Mark as pending").click();
    await page.getByTitle("Menu & Options").click();
    await page.getByRole("menuitem", { name: "Today Planner" }).click();
    await row(page, "Send the invoices").locator(".day-tag").waitFor();
  });

  it("stamps new tasks with the local date, not the UTC one", async () => {
    // 20:30 in Los Angeles is already the next day in UTC.
    const evening = Date.parse("2026-03-02T20:30:00-08:00");
    await harness.restartCore({}, { clockStart: evening });
    const page = await openMain();
    await page.getByPlaceholder("Add a task or thought...").fill("Evening task");
    await page.keyboard.press("Enter");
    await row(page, "Evening task").waitFor();
    const [task] = await harness.core().invoke<StoredTask[]>("get_tasks");
    expect(task.scheduledDate).toBe("2026-03-02");
  });

  it("moves to the new day at midnight by itself, leaving a running session alone", async () => {
    const evening = Date.parse("2026-03-02T23:59:30-08:00");
    const tasks = [
      stored("Finish the slides", { scheduledDate: "2026-03-02", createdAt: evening - hour }),
      stored("Call the bank", { scheduledDate: "2026-03-02", createdAt: evening - hour, status: "completed", completedAt: evening - 30 * 60_000 }),
    ];
    await harness.restartCore({ "vyn_store.json": storeFile(tasks) }, { clockStart: evening });
    await harness.core().invoke("start_timer", { input: { taskId: tasks[0].id, duration: 3600 } });
    const page = await openMain();
    await page.getByText("Monday, March 2").waitFor();
    await page.getByText("1 of 2 completed").waitFor();
    await page.getByRole("timer").waitFor();

    await page.clock.runFor(45_000);
    await page.getByText("Tuesday, March 3").waitFor();
    await page.getByText("Tue, Mar 3").waitFor(); // the title bar
    await row(page, "Finish the slides").locator(".day-tag", { hasText: "Mon" }).waitFor();
    expect(await row(page, "Call the bank").count()).toBe(0);
    expect(await page.getByText("0 of 1 completed").isVisible()).toBe(true);
    // The session runs on; the focus card still shows it.
    expect((await harness.core().invoke<{ status: string }>("get_timer_state")).status).toBe("running");
    expect(await page.getByRole("timer").isVisible()).toBe(true);
  });
});

focusSuite("focus view", () => {
  it("shows a 2-second session in today's bar, by hover and by keyboard", async () => {
    const now = defaultStart;
    const { tasks, sessions } = monthOfUse(now);
    await harness.restartCore(
      { "vyn_store.json": storeFile(tasks), "focus_sessions.json": historyFile(sessions) },
      { clockStart: now },
    );
    const page = await openMain();
    await openFocusView(page);
    const chart = page.getByRole("group", { name: "Focused time per day, last 14 days" });
    const todayButton = chart.getByRole("button", { name: /^Today, / });
    expect(await todayButton.getAttribute("aria-label")).toMatch(/: 0m focused in 0 sessions$/);

    await harness.core().invoke("start_timer", { input: { taskId: tasks[3].id, duration: 2 } });
    await page.waitForFunction(
      () => document.querySelector(".focus-detail-total")?.textContent === "2s",
      undefined,
      { timeout: 10_000 },
    );
    expect(await todayButton.getAttribute("aria-label")).toMatch(/: 2s focused in 1 session$/);
    expect(await page.locator(".focus-day-today .focus-bar-value").textContent()).toBe("2s");
    expect(await page.locator(".focus-detail").innerText()).toMatch(/Plan today\s+1 session\s+2s/);
    const [recorded] = await harness.core().invoke<Array<{ focusedSecs: number; taskTitle: string; outcome: string }>>(
      "get_focus_history",
      { from: now - 60_000 },
    );
    expect(recorded).toMatchObject({ focusedSecs: 2, taskTitle: "Plan today", outcome: "completed" });

    // Streak: yesterday back to the day off (five days), plus today.
    expect(await page.locator(".focus-stat", { hasText: "Streak" }).innerText()).toContain("6 days");

    // Hovering a day shows it; leaving the chart returns to the chosen one.
    const yesterdayButton = chart.getByRole("button").nth(12);
    await yesterdayButton.hover();
    await page.locator(".focus-detail", { hasText: "Draft the budget" }).waitFor();
    await page.mouse.move(5, 300);
    await page.locator(".focus-detail", { hasText: "Plan today" }).waitFor();

    // The keyboard: one tab stop, arrows move between days.
    await todayButton.focus();
    await page.keyboard.press("ArrowLeft");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toMatch(/^\w{3}, \w{3} \d+: /);
    await page.locator(".focus-detail", { hasText: "Draft the budget" }).waitFor();
    await page.keyboard.press("Home");
    await page.keyboard.press("End");
    await page.locator(".focus-detail", { hasText: "Plan today" }).waitFor();
    expect(await chart.locator("button[tabindex='0']").count()).toBe(1);
  });

  it("looks right in the light and the dark theme", async () => {
    const folder = fileURLToPath(new URL("../screenshots/", import.meta.url));
    mkdirSync(folder, { recursive: true });
    const now = defaultStart;
    const { tasks, sessions } = monthOfUse(now);
    sessions.push({ taskId: tasks[3].id, taskTitle: "Plan today", startTime: now - hour, endTime: now - hour + 1500_000, focusedSecs: 1500, outcome: "completed" });
    await harness.restartCore(
      { "vyn_store.json": storeFile(tasks), "focus_sessions.json": historyFile(sessions) },
      { clockStart: now },
    );
    for (const colorScheme of ["light", "dark"] as const) {
      const page = await openMain({ colorScheme });
      await page.evaluate(() => document.fonts.ready);
      await row(page, "Draft the budget").waitFor();
      await page.screenshot({ path: `${folder}today-carried-${colorScheme}.png` });
      await openFocusView(page);
      await page.locator(".focus-detail", { hasText: "Plan today" }).waitFor();
      await page.screenshot({ path: `${folder}focus-${colorScheme}.png` });
      await page.getByRole("group", { name: "Focused time per day, last 14 days" }).getByRole("button").nth(11).hover();
      await page.screenshot({ path: `${folder}focus-hover-${colorScheme}.png` });
    }
  });
});
