// The Today planner end to end: the real core behind `vyn --serve`, the
// built interface in Chromium.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { clockIn, coreImplements, localDate, useCoreAndBrowser } from "./harness";

interface Task {
  id: string;
  title: string;
  status: string;
  scheduledTime: string | null;
  scheduledDate: string | null;
  duration: number;
}

interface TimerState {
  status: string;
  activeTaskId: string | null;
  remainingSecs: number;
}

const harness = useCoreAndBrowser();
const taskCommands = await coreImplements("get_tasks");
const plannerSuite = describe.skipIf(!taskCommands);

async function openMain(): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url());
  await page.getByRole("heading", { name: "Today" }).waitFor();
  return page;
}

const row = (page: Page, title: string) => page.locator("li.task-row", { hasText: title });

plannerSuite("planning", () => {
  it("adds a task with a time and a duration", async () => {
    const page = await openMain();
    await page.getByText("No scheduled tasks for today").waitFor();

    await page.getByPlaceholder("Add a task or thought...").fill("  Write the weekly report  ");
    await page.getByTitle("Change focus duration").click();
    await page.getByRole("dialog", { name: "Focus Duration" }).getByRole("button", { name: "45m" }).click();
    await page.getByTitle("Pick scheduled time").click();
    const picker = page.getByRole("dialog", { name: "Scheduled time" });
    await picker.getByRole("button", { name: "2:00 PM" }).click();
    await picker.getByRole("button", { name: "Done", exact: true }).click();
    await page.getByRole("button", { name: "Add", exact: true }).click();

    const added = row(page, "Write the weekly report");
    await added.waitFor();
    expect(await added.innerText()).toMatch(/2:00 PM[\s\S]*Write the weekly report[\s\S]*45m/);
    expect(await page.getByPlaceholder("Add a task or thought...").inputValue()).toBe("");
    expect(await page.getByTitle("Pick scheduled time").innerText()).toContain("2:00 PM");

    const [task] = await harness.core().invoke<Task[]>("get_tasks");
    expect(task).toMatchObject({
      title: "Write the weekly report",
      scheduledTime: "14:00",
      duration: 2700,
      // The local date of the page's (and the core's) clock and zone.
      scheduledDate: localDate(harness.core().now()),
      status: "pending",
    });
    expect(await page.getByText("0 of 1 completed").isVisible()).toBe(true);
  });

  it("shows a task added before the page's event stream reached the core", async () => {
    // The stream is held back until the task is in the core, as on a slow
    // machine where the person types faster than the stream connects.
    let releaseStream = () => {};
    const streamHeld = new Promise<void>((resolve) => (releaseStream = resolve));
    const page = await harness.session().newPage(harness.core().url(), {
      beforeLoad: async (p) => {
        await p.route(/\/events\?/, async (route) => {
          await streamHeld;
          await route.continue();
        });
      },
    });
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await page.clock.runFor(1_000); // past the second fetch at start
    await page.getByPlaceholder("Add a task or thought...").fill("Typed at once");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await harness.core().invoke<Task[]>("get_tasks")).length).toBe(1);

    releaseStream();
    await row(page, "Typed at once").waitFor({ timeout: 10_000 });
  });

  it("works with the keyboard alone", async () => {
    const page = await openMain();
    const input = page.getByPlaceholder("Add a task or thought...");
    await page.keyboard.press("Tab");
    for (let step = 0; step < 12 && !(await input.evaluate((node) => node === document.activeElement)); step++) {
      await page.keyboard.press("Tab");
    }
    await page.keyboard.type("Keyboard task");
    await page.keyboard.press("Enter");
    await row(page, "Keyboard task").waitFor();

    // The completion check is the row's first control.
    await row(page, "Keyboard task").getByRole("button", { name: "Mark as complete" }).focus();
    await page.keyboard.press("Enter");
    await page.getByText("1 of 1 completed").waitFor();
  });
});

describe("time picker", () => {
  it("turns its wheels by wheel, drag, click and keys", async () => {
    const page = await openMain();
    const timeButton = page.getByTitle("Pick scheduled time");
    await timeButton.click();
    const picker = page.getByRole("dialog", { name: "Scheduled time" });
    await picker.getByRole("button", { name: "9:00 AM" }).click();
    await expect.poll(() => timeButton.innerText()).toContain("9:00 AM");

    const hour = picker.getByRole("spinbutton", { name: "Hour" });
    await hour.hover();
    await page.mouse.wheel(0, 100);
    await expect.poll(() => timeButton.innerText()).toContain("10:00 AM");

    const minute = picker.getByRole("spinbutton", { name: "Minute" });
    const box = (await minute.boundingBox())!;
    const x = box.x + box.width / 2;
    await page.mouse.move(x, box.y + 80);
    await page.mouse.down();
    await page.mouse.move(x, box.y + 40, { steps: 4 });
    await page.mouse.move(x, box.y + 16, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => timeButton.innerText()).toContain("10:10 AM");

    await picker.getByRole("spinbutton", { name: "AM or PM" }).getByText("PM").click();
    await expect.poll(() => timeButton.innerText()).toContain("10:10 PM");

    await hour.focus();
    await page.keyboard.press("ArrowUp");
    await expect.poll(() => timeButton.innerText()).toContain("9:10 PM");

    await picker.getByRole("button", { name: "Clear time" }).click();
    await picker.waitFor({ state: "detached" });
    expect(await timeButton.innerText()).toContain("Time");
  });
});

plannerSuite("focus sessions", () => {
  it("starts, pauses, resumes and stops a session from the focus card", async () => {
    await harness.core().invoke("create_task", {
      input: { title: "Deep work", scheduledTime: clockIn(harness.core(), 0), scheduledDate: null, duration: 1500 },
    });
    const page = await openMain();
    const card = page.getByRole("region", { name: "Current task" });
    await card.getByText("Deep work").waitFor();

    await card.getByRole("radio", { name: "45m" }).click();
    await card.getByRole("button", { name: "Start" }).click();
    await card.getByRole("button", { name: "Pause" }).waitFor();
    await expect.poll(() => card.getByRole("timer").innerText()).toMatch(/^4[45]:\d\d$/);
    let state = await harness.core().invoke<TimerState>("get_timer_state");
    expect(state.status).toBe("running");

    await card.getByRole("button", { name: "Pause" }).click();
    await card.getByText("Paused").waitFor();
    expect((await harness.core().invoke<TimerState>("get_timer_state")).status).toBe("paused");

    await card.getByRole("button", { name: "Resume" }).click();
    await card.getByRole("button", { name: "Pause" }).waitFor();
    expect(await card.getByText("Paused").count()).toBe(0);
    expect((await harness.core().invoke<TimerState>("get_timer_state")).status).toBe("running");

    await card.getByRole("button", { name: "Stop timer" }).click();
    await card.getByRole("button", { name: "Start" }).waitFor();
    state = await harness.core().invoke<TimerState>("get_timer_state");
    expect(state.status).toBe("idle");
  });

  it("completes a short session on its own and moves its task to the completed section", async () => {
    await harness.core().invoke("create_task", {
      input: { title: "Two second sprint", scheduledTime: null, scheduledDate: null, duration: 2 },
    });
    const page = await openMain();
    const pending = page.getByRole("list", { name: "Pending tasks" });
    const target = pending.locator("li.task-row", { hasText: "Two second sprint" });
    await target.hover();
    await target.getByRole("button", { name: "Start focus timer on this task" }).click();

    const completed = page.getByRole("list", { name: "Completed tasks" });
    await completed.getByText("Two second sprint").waitFor({ timeout: 15_000 });
    expect(await page.getByText("All planned tasks completed for today!").isVisible()).toBe(true);
    const [task] = await harness.core().invoke<Task[]>("get_tasks");
    expect(task.status).toBe("completed");
  });
});
