import { describe, expect, it } from "vitest";
import type { Task } from "../../models/types";
import {
  currentTask,
  focusMinutes,
  formatClock12,
  formatDurationChip,
  initialComposerTime,
  longDate,
  parseCustomMinutes,
  shortDate,
  sortBySchedule,
  timelineStatus,
} from "./schedule";

const at = (hour: number, minute: number) => new Date(2026, 11, 12, hour, minute, 30);

function task(overrides: Partial<Task>): Task {
  return {
    id: "id",
    title: "Task",
    status: "pending",
    scheduledTime: null,
    duration: 1500,
    createdAt: 0,
    ...overrides,
  };
}

describe("timelineStatus", () => {
  const now = at(12, 0);
  it.each([
    ["11:20", "current"], // 40 minutes ago
    ["11:19", "missed"], // 41 minutes ago
    ["12:20", "current"], // 20 minutes ahead
    ["12:21", "upcoming"], // 21 minutes ahead
    ["12:00", "current"],
    ["00:00", "missed"],
    ["23:59", "upcoming"],
    ["noon", "upcoming"],
    ["12", "upcoming"],
    ["ab:cd", "upcoming"],
  ])("a pending task at %s is %s at 12:00", (time, expected) => {
    expect(timelineStatus(task({ scheduledTime: time }), false, now)).toBe(expected);
  });

  it("puts completion first, then the timer's task, then untimed tasks as upcoming", () => {
    expect(timelineStatus(task({ status: "completed", scheduledTime: "12:00" }), true, now)).toBe("completed");
    expect(timelineStatus(task({ scheduledTime: "08:00" }), true, now)).toBe("current");
    expect(timelineStatus(task({ scheduledTime: null }), false, now)).toBe("upcoming");
    expect(timelineStatus(task({ scheduledTime: "" }), false, now)).toBe("upcoming");
  });

  it("ignores the scheduled date and compares on today's clock only", () => {
    const dated = task({ scheduledTime: "12:10", scheduledDate: "1999-01-01" });
    expect(timelineStatus(dated, false, now)).toBe("current");
  });
});

describe("sortBySchedule", () => {
  it("orders timed tasks by their text, then untimed ones oldest first, stably", () => {
    const tasks = [
      task({ id: "late untimed", createdAt: 30 }),
      task({ id: "14:05", scheduledTime: "14:05", createdAt: 1 }),
      task({ id: "early untimed", createdAt: 10 }),
      task({ id: "09:00 b", scheduledTime: "09:00", createdAt: 5 }),
      task({ id: "09:00 a", scheduledTime: "09:00", createdAt: 50 }),
      task({ id: "same age 1", createdAt: 10 }),
    ];
    expect(sortBySchedule(tasks).map((entry) => entry.id)).toEqual([
      "09:00 b",
      "09:00 a",
      "14:05",
      "early untimed",
      "same age 1",
      "late untimed",
    ]);
    expect(tasks[0].id).toBe("late untimed"); // the input is left as it was
  });
});

describe("formatters", () => {
  it.each([
    [null, "25m"],
    [undefined, "25m"],
    [0, "25m"],
    [-60, "25m"],
    [30, "0m"],
    [60, "1m"],
    [1500, "25m"],
    [3600, "1h"],
    [5400, "1h 30m"],
    [7200, "2h"],
    [7260, "2h 1m"],
  ])("formatDurationChip(%s) is %s", (seconds, expected) => {
    expect(formatDurationChip(seconds)).toBe(expected);
  });

  it.each([
    ["", ""],
    [null, ""],
    ["00:30", "12:30 AM"],
    ["09:00", "9:00 AM"],
    ["11:59", "11:59 AM"],
    ["12:00", "12:00 PM"],
    ["14:05", "2:05 PM"],
    ["23:45", "11:45 PM"],
    ["noon", "noon"],
    ["ab:cd", "ab:cd"],
    ["7:5", "7:5 AM"],
  ])("formatClock12(%s) is %s", (text, expected) => {
    expect(formatClock12(text)).toBe(expected);
  });
});

describe("composer values", () => {
  it.each([
    [10, 15, "10:30"],
    [10, 30, "10:30"],
    [10, 31, "11:00"],
    [10, 45, "11:00"],
    [23, 45, "00:00"],
    [0, 0, "00:30"],
    [9, 59, "10:00"],
  ])("at %s:%s the initial time is %s", (hour, minute, expected) => {
    expect(initialComposerTime(at(hour, minute))).toBe(expected);
  });

  it.each([
    ["25", 25],
    ["600", 600],
    [" 7 ", 7],
    ["0", null],
    ["-5", null],
    ["abc", null],
    ["1.5", null],
    ["", null],
  ])("custom minutes %j read as %s", (text, expected) => {
    expect(parseCustomMinutes(text)).toBe(expected);
  });

  it.each([
    [5400, 90],
    [1500, 25],
    [0, 25],
    [null, 25],
    [90, 2],
  ])("a task of %s seconds starts the focus card at %s minutes", (duration, minutes) => {
    expect(focusMinutes(duration)).toBe(minutes);
  });
});

describe("currentTask", () => {
  const now = at(12, 0);
  const scheduledNow = task({ id: "now", scheduledTime: "12:00" });
  const running = task({ id: "timer", scheduledTime: "18:00" });

  it("prefers the timer's open task, then the first current pending task in list order", () => {
    const tasks = [task({ id: "later", scheduledTime: "16:00" }), scheduledNow, running];
    expect(currentTask(tasks, { activeTaskId: "timer" }, now)?.id).toBe("timer");
    expect(currentTask(tasks, { activeTaskId: null }, now)?.id).toBe("now");
    const completedTimerTask = { ...running, status: "completed" as const };
    expect(currentTask([scheduledNow, completedTimerTask], { activeTaskId: "timer" }, now)?.id).toBe("now");
  });

  it("is none when nothing is due", () => {
    expect(currentTask([], { activeTaskId: null }, now)).toBeUndefined();
    expect(currentTask([task({ scheduledTime: "15:00" })], { activeTaskId: "gone" }, now)).toBeUndefined();
    const done = task({ scheduledTime: "12:00", status: "completed" });
    expect(currentTask([done], { activeTaskId: null }, now)).toBeUndefined();
  });

  it("picks by time only among tasks planned for today, but always the timer's task", () => {
    const carried = task({ id: "carried", scheduledTime: "12:00" });
    const notCarried = (candidate: Task) => candidate.id !== "carried";
    expect(currentTask([carried, scheduledNow], { activeTaskId: null }, now, notCarried)?.id).toBe("now");
    expect(currentTask([carried], { activeTaskId: null }, now, notCarried)).toBeUndefined();
    expect(currentTask([carried], { activeTaskId: "carried" }, now, notCarried)?.id).toBe("carried");
  });
});

describe("dates for en-US", () => {
  it("formats the header and the title bar dates", () => {
    const friday = new Date(2025, 11, 12, 9, 0);
    expect(longDate(friday)).toBe("Friday, December 12");
    expect(shortDate(friday)).toBe("Fri, Dec 12");
  });
});
