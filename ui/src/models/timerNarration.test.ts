import { describe, expect, it } from "vitest";
import { TimerNarration } from "./timerNarration";
import type { TimerState } from "./types";

type Step = Partial<TimerState>;

const idle: Step = { status: "idle", activeTaskId: null, taskTitle: null, remainingSecs: 0, startTime: null };
const running = (remainingSecs: number, fields: Step = {}): Step => ({
  status: "running",
  activeTaskId: "a",
  taskTitle: "Write report",
  remainingSecs,
  startTime: 1000,
  ...fields,
});
const paused = (remainingSecs: number): Step => ({ ...running(remainingSecs), status: "paused" });

/** What a window says for a sequence of states, first state included. */
function said(steps: Step[], minutes = true): Array<string | null> {
  const narration = new TimerNarration();
  return steps.map((step) => narration.next({ ...idle, ...step } as TimerState, { minutes }));
}

describe("timer narration", () => {
  it.each([
    {
      name: "a session from start to its end",
      steps: [idle, running(1500), running(1499), running(1441), running(1440), running(1439), running(60), running(59), running(0, { status: "completed" })],
      expected: [
        null,
        "Focus session started: Write report, 25 minutes",
        null,
        null,
        "24 minutes left",
        null,
        "1 minute left",
        null,
        "Focus session completed: Write report",
      ],
    },
    {
      name: "pause and resume, the minutes going on from where they were",
      steps: [idle, running(600), paused(590), paused(590), running(589), running(540)],
      expected: [
        null,
        "Focus session started: Write report, 10 minutes",
        "Focus session paused: Write report, 10 minutes left",
        null,
        "Focus session resumed: Write report",
        "9 minutes left",
      ],
    },
    {
      name: "a stop, whose state names no task",
      steps: [idle, running(300), idle, idle],
      expected: [null, "Focus session started: Write report, 5 minutes", "Focus session stopped: Write report", null],
    },
    {
      name: "a window opened mid-session says nothing of its start",
      steps: [running(1000), running(999), running(960), running(959)],
      expected: [null, null, "16 minutes left", null],
    },
    {
      name: "another task started while one runs",
      steps: [running(300), running(1500, { activeTaskId: "b", taskTitle: "Plan", startTime: 2000 })],
      expected: [null, "Focus session started: Plan, 25 minutes"],
    },
    {
      name: "ticks that skip a few seconds under load",
      steps: [idle, running(125), running(119), running(58)],
      expected: [null, "Focus session started: Write report, 3 minutes", "2 minutes left", "1 minute left"],
    },
  ])("$name", ({ steps, expected }) => {
    expect(said(steps)).toEqual(expected);
  });

  it("keeps to the state changes when minutes are not wanted", () => {
    expect(said([idle, running(120), running(60), running(0, { status: "completed" })], false)).toEqual([
      null,
      "Focus session started: Write report, 2 minutes",
      null,
      "Focus session completed: Write report",
    ]);
  });
});
