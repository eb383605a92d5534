// The focus history model against a scripted core, on a fixed clock and zone.
import { signal } from "@preact/signals";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useTransport } from "../bridge";
import type { FocusSession } from "../views/focus/focusStats";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { shiftDateKey } from "./day";
import { FocusHistory } from "./focusHistory";

const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Berlin";
});
afterAll(() => {
  process.env.TZ = zone;
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
/** A ten-minute session at noon on `day`. */
const session = (day: string): FocusSession => ({
  taskId: "a",
  taskTitle: "Write",
  startTime: new Date(`${day}T12:00:00+02:00`).getTime(),
  endTime: new Date(`${day}T12:10:00+02:00`).getTime(),
  focusedSecs: 600,
  outcome: "completed",
});
/** Local midnight of `day` in Berlin summer time, in ms. */
const midnight = (day: string) => new Date(`${day}T00:00:00+02:00`).getTime();

let core: ScriptedCore;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2025-06-10T15:00:00+02:00"));
  core = new ScriptedCore();
  useTransport(core);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("FocusHistory", () => {
  it("asks for the last 60 days, again after every timer state change and arrival, and stops when released", async () => {
    const today = signal("2025-06-10");
    core.answers.set("get_focus_history", { ok: [session("2025-06-09")] });
    const history = new FocusHistory();
    const release = history.connect(today);
    expect(core.named("get_focus_history")).toEqual([{ from: midnight("2025-04-12"), to: null }]);
    await flush();
    expect(history.sessions.value).toEqual([session("2025-06-09")]);

    core.answers.set("get_focus_history", { ok: "not a list" });
    core.fanOut.deliver("timer:state_changed", {});
    await flush();
    expect(core.named("get_focus_history")).toHaveLength(2);
    expect(history.sessions.value).toEqual([session("2025-06-09")]);

    // Sessions another computer recorded arrive through the sync folder.
    core.answers.set("get_focus_history", { ok: [session("2025-06-09"), session("2025-06-10")] });
    core.fanOut.deliver("focus_history:changed", {});
    await flush();
    expect(core.named("get_focus_history")).toHaveLength(3);
    expect(history.sessions.value).toEqual([session("2025-06-09"), session("2025-06-10")]);

    // A new day moves the window with it.
    core.answers.set("get_focus_history", { ok: [] });
    today.value = "2025-06-11";
    expect(core.named("get_focus_history").at(-1)).toEqual({ from: midnight("2025-04-13"), to: null });
    await flush();
    expect(history.sessions.value).toEqual([]);

    release();
    core.fanOut.deliver("timer:state_changed", {});
    core.fanOut.deliver("focus_history:changed", {});
    today.value = "2025-06-12";
    expect(core.named("get_focus_history")).toHaveLength(4);
  });

  it("drops an answer that comes after it was released", async () => {
    let answer: () => void = () => {};
    core.handlers.set("get_focus_history", () => new Promise((resolve) => (answer = () => resolve({ ok: [session("2025-06-10")] }))));
    const history = new FocusHistory();
    const release = history.connect(signal("2025-06-10"));
    release();
    answer();
    await flush();
    expect(history.sessions.value).toEqual([]);
  });

  it("asks for the whole history once the streak reaches the first day asked for", async () => {
    const streak = Array.from({ length: 60 }, (_, back) => session(shiftDateKey("2025-06-10", -back)));
    core.answers.set("get_focus_history", { ok: streak.slice(0, 59) });
    const history = new FocusHistory();
    history.connect(signal("2025-06-10"));
    await flush();
    // 59 days in a row do not reach the first of the 60.
    expect(core.named("get_focus_history")).toEqual([{ from: midnight("2025-04-12"), to: null }]);

    core.answers.set("get_focus_history", { ok: streak });
    core.fanOut.deliver("timer:state_changed", {});
    await flush();
    expect(core.named("get_focus_history").slice(1)).toEqual([
      { from: midnight("2025-04-12"), to: null },
      { from: null, to: null },
    ]);
    await flush();
    expect(core.named("get_focus_history")).toHaveLength(3);
    expect(history.sessions.value).toEqual(streak);
  });

  it("logs a failed fetch and keeps the sessions", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    core.answers.set("get_focus_history", { err: { Internal: "focus history lock poisoned" } });
    const history = new FocusHistory();
    history.connect(signal("2025-06-10"));
    await flush();
    expect(history.sessions.value).toEqual([]);
    expect(log).toHaveBeenCalledWith("Failed to get focus history:", { Internal: "focus history lock poisoned" });
  });
});
