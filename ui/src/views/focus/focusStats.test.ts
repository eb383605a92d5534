import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  currentStreak,
  dayTotals,
  type FocusSession,
  formatBarValue,
  formatFocus,
  lastDays,
  weekStart,
  weekTotal,
} from "./focusStats";
import { chartScale, dayDescription } from "./FocusChart";

// Berlin: clocks go forward on 2025-03-30 and back on 2025-10-26.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Berlin";
});
afterAll(() => {
  process.env.TZ = zone;
});

function session(start: string, focusedSecs: number, task = "a", title = `Task ${task}`): FocusSession {
  const startTime = new Date(start).getTime();
  return { taskId: task, taskTitle: title, startTime, endTime: startTime + focusedSecs * 1000, focusedSecs, outcome: "completed" };
}

describe("days of the chart", () => {
  it("are the 14 calendar days ending today, across a daylight-saving change", () => {
    const days = lastDays(new Date("2025-04-05T08:00:00+02:00"), 14);
    expect(days).toHaveLength(14);
    expect(days[0]).toBe("2025-03-23");
    expect(days.slice(6, 9)).toEqual(["2025-03-29", "2025-03-30", "2025-03-31"]);
    expect(days[13]).toBe("2025-04-05");
  });

  it("add up each day's sessions on the day they started, task by task", () => {
    const sessions = [
      session("2025-10-25T23:50:00+02:00", 1500, "a"), // runs past midnight: counts on the 25th
      session("2025-10-26T09:00:00+01:00", 1500, "a", "Task a renamed"),
      session("2025-10-26T10:00:00+01:00", 2700, "b"),
      session("2025-10-26T11:00:00+01:00", 600, "a", "Task a renamed"),
      session("2025-10-26T12:00:00+01:00", 0, "c"), // nothing focused
      { ...session("2025-10-26T13:00:00+01:00", 60, "x"), taskId: null, taskTitle: null },
      session("2025-10-20T10:00:00+02:00", 600, "a"), // outside the days asked for
    ];
    const [saturday, sunday] = dayTotals(sessions, ["2025-10-25", "2025-10-26"]);
    expect(saturday).toEqual({
      day: "2025-10-25",
      focusedSecs: 1500,
      sessions: 1,
      tasks: [{ key: "a", title: "Task a", focusedSecs: 1500, sessions: 1 }],
    });
    expect(sunday.focusedSecs).toBe(1500 + 2700 + 600 + 60);
    expect(sunday.sessions).toBe(4);
    expect(sunday.tasks).toEqual([
      { key: "b", title: "Task b", focusedSecs: 2700, sessions: 1 },
      { key: "a", title: "Task a renamed", focusedSecs: 2100, sessions: 2 },
      { key: "title:Untitled task", title: "Untitled task", focusedSecs: 60, sessions: 1 },
    ]);
    expect(dayDescription(sunday, "2025-10-26")).toBe("Today, Sun, Oct 26: 1h 21m focused in 4 sessions");
    expect(dayDescription(saturday, "2025-10-26")).toBe("Sat, Oct 25: 25m focused in 1 session");
  });

  it.each([
    [[0, 0], 1800],
    [[600], 1800],
    [[1801, 10], 3600],
    [[9000], 9000],
  ])("bars of %j are scaled to %s seconds", (values, scale) => {
    expect(chartScale(values.map((focusedSecs, index) => ({ day: `d${index}`, focusedSecs, sessions: 1, tasks: [] })))).toBe(scale);
  });
});

describe("this week's total", () => {
  it.each([
    // The week of Monday 2025-09-29 spans the end of September.
    ["2025-10-01T10:00:00+02:00", "2025-09-29", 1500 + 600 + 300],
    // Monday itself, just after midnight.
    ["2025-09-29T00:20:00+02:00", "2025-09-29", 1500],
    // The week after the autumn change: the 25-hour Sunday belongs to the week before.
    ["2025-10-28T09:00:00+01:00", "2025-10-27", 900],
    // Sunday: the whole week up to now.
    ["2025-10-26T22:00:00+01:00", "2025-10-20", 1200 + 700],
  ])("on %s counts from %s: %s s", (now, monday, total) => {
    const sessions = [
      session("2025-09-28T23:59:00+02:00", 3000), // Sunday before: not this week
      session("2025-09-29T00:10:00+02:00", 1500),
      session("2025-09-30T12:00:00+02:00", 600),
      session("2025-10-01T09:00:00+02:00", 300),
      session("2025-10-20T08:00:00+02:00", 1200),
      session("2025-10-26T01:30:00+01:00", 700), // the repeated hour of the change
      session("2025-10-27T00:00:30+01:00", 900),
    ];
    const date = new Date(now);
    const start = weekStart(date);
    expect(`${start.getFullYear()}-${String(start.getMonth() + 1).padStart(2, "0")}-${String(start.getDate()).padStart(2, "0")}`).toBe(monday);
    expect(start.getHours()).toBe(0);
    expect(weekTotal(sessions, date)).toBe(total);
  });
});

describe("the current streak", () => {
  const spring = [
    session("2025-03-28T09:00:00+01:00", 600),
    session("2025-03-29T23:30:00+01:00", 600),
    session("2025-03-30T03:30:00+02:00", 600), // the short day
    session("2025-03-31T00:10:00+02:00", 600),
  ];
  it.each([
    ["counts back from today over the short day", spring, "2025-03-31T20:00:00+02:00", 4, "2025-03-28"],
    ["still stands while today has no session yet", spring, "2025-04-01T09:00:00+02:00", 4, "2025-03-28"],
    ["is over once a whole day passed without one", spring, "2025-04-02T09:00:00+02:00", 0, null],
    [
      "crosses a month end and the long day",
      [
        session("2025-10-25T10:00:00+02:00", 60),
        session("2025-10-26T23:30:00+01:00", 60),
        session("2025-10-31T23:00:00+01:00", 60),
        session("2025-11-01T08:00:00+01:00", 60),
        session("2025-10-27T08:00:00+01:00", 60),
        session("2025-10-28T08:00:00+01:00", 60),
        session("2025-10-29T08:00:00+01:00", 60),
        session("2025-10-30T08:00:00+01:00", 60),
      ],
      "2025-11-01T12:00:00+01:00",
      8,
      "2025-10-25",
    ],
    [
      "is broken by a gap, and sessions with nothing focused do not count",
      [session("2025-03-28T09:00:00+01:00", 600), session("2025-03-30T09:00:00+02:00", 0), session("2025-03-31T09:00:00+02:00", 60)],
      "2025-03-31T20:00:00+02:00",
      1,
      "2025-03-31",
    ],
  ])("%s", (_name, sessions, now, days, since) => {
    expect(currentStreak(sessions, new Date(now))).toEqual({ days, since });
  });
});

describe("focused time as text", () => {
  it.each([
    [0, "0m", "–"],
    [2, "2s", "2s"],
    [59, "59s", "59s"],
    [60, "1m", "1m"],
    [1500, "25m", "25m"],
    [3600, "1h", "1h"],
    [3900, "1h 5m", "1.1h"],
    [5400, "1h 30m", "1.5h"],
    [36_000 + 1200, "10h 20m", "10.3h"],
  ])("%s seconds read %s, and %s over a bar", (seconds, text, bar) => {
    expect(formatFocus(seconds)).toBe(text);
    expect(formatBarValue(seconds)).toBe(bar);
  });
});
