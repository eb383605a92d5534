// The floating timer pill end to end: its countdown follows the real focus
// timer, a click brings the main window back and hides the pill, a drag
// does not.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreImplements, useCoreAndBrowser } from "./harness";
import { shellState } from "./clipboardSupport";

interface TimerState {
  status: string;
  remainingSecs: number;
}

const harness = useCoreAndBrowser();
const timerCommands = await coreImplements("get_timer_state");
const timerSuite = describe.skipIf(!timerCommands);

async function openPill(): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url("floating_timer"));
  await page.setViewportSize({ width: 44, height: 20 });
  await page.getByTitle("Click to open vyn").waitFor();
  return page;
}

const pillText = (page: Page) => page.getByTitle("Click to open vyn").textContent();

function countdown(seconds: number): string {
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = `${String(minutes).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;
  return seconds >= 3600 ? `${Math.floor(seconds / 3600)}:${rest}` : rest;
}

timerSuite("floating timer", () => {
  it("follows the focus session: start, pause, resume and stop", async () => {
    const page = await openPill();
    expect(await pillText(page)).toBe("00:00");

    const task = await harness.core().invoke<{ id: string }>("create_task", {
      input: { title: "Long focus", scheduledTime: null, scheduledDate: null, duration: 5400 },
    });
    await harness.core().invoke("start_timer", { input: { taskId: task.id, duration: 5400 } });
    await expect.poll(() => pillText(page)).toMatch(/^1:(30:00|29:5\d)$/);

    const paused = await harness.core().invoke<TimerState>("pause_timer");
    await expect.poll(() => pillText(page)).toBe(countdown(paused.remainingSecs));
    // Ticks go on while paused; the pill keeps the frozen time.
    const state = await harness.core().invoke<TimerState>("get_timer_state");
    expect(state).toMatchObject({ status: "paused", remainingSecs: paused.remainingSecs });
    expect(await pillText(page)).toBe(countdown(paused.remainingSecs));

    await harness.core().invoke("resume_timer");
    await expect.poll(() => pillText(page), { timeout: 5_000 }).toBe(countdown(paused.remainingSecs - 1));

    await harness.core().invoke("stop_timer");
    await expect.poll(() => pillText(page)).toBe("00:00");
  });

  it("brings back the main window on a click but not after a drag", async () => {
    const page = await openPill();
    await harness.core().invoke("hide_main_window");
    await harness.core().invoke("open_floating_window");
    const before = (await shellState(harness.core())).requests.length;

    // A press that moves is a drag of the window, not a click.
    await page.mouse.move(10, 10);
    await page.mouse.down();
    await page.mouse.move(30, 14, { steps: 4 });
    await page.mouse.up();
    let shell = await shellState(harness.core());
    expect(shell.windows.floating_timer.visible).toBe(true);
    expect(shell.requests.slice(before)).toEqual([]);

    await page.getByTitle("Click to open vyn").click();
    await expect.poll(async () => (await shellState(harness.core())).windows.floating_timer.visible).toBe(false);
    shell = await shellState(harness.core());
    expect(shell.windows.main.visible).toBe(true);
    const ops = shell.requests.slice(before).map((request) => `${request.window}:${request.op}`);
    expect(ops.indexOf("main:show")).toBeGreaterThanOrEqual(0);
    expect(ops.indexOf("main:show")).toBeLessThan(ops.indexOf("floating_timer:hide"));
  });
});
