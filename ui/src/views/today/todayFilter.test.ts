import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Task } from "../../models/types";
import { completionDay, dayTag, earlierCompleted, plannedDay, todayTasks } from "./todayFilter";

// New York: clocks go forward on 2025-03-09; UTC is 4 hours ahead afterwards.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "America/New_York";
});
afterAll(() => {
  process.env.TZ = zone;
});

const ms = (local: string) => new Date(local).getTime();

function task(id: string, overrides: Partial<Task>): Task {
  return {
    id,
    title: id,
    status: "pending",
    scheduledTime: null,
    scheduledDate: null,
    duration: 1500,
    createdAt: ms("2025-03-10T08:00:00-04:00"),
    completedAt: null,
    ...overrides,
  };
}

describe("which tasks Today shows", () => {
  const yesterday = ms("2025-03-09T10:00:00-04:00");
  const tasks: Task[] = [
    task("planned today", { scheduledDate: "2025-03-10" }),
    task("pending from yesterday", { scheduledDate: "2025-03-09", createdAt: yesterday }),
    task("in progress from last week", { scheduledDate: "2025-03-03", createdAt: yesterday, status: "in_progress" }),
    task("completed yesterday", {
      scheduledDate: "2025-03-09",
      createdAt: yesterday,
      status: "completed",
      completedAt: ms("2025-03-09T18:00:00-04:00"),
    }),
    // 23:30 in New York is already the 10th in UTC.
    task("completed late yesterday", {
      scheduledDate: "2025-03-09",
      createdAt: yesterday,
      status: "completed",
      completedAt: ms("2025-03-09T23:30:00-04:00"),
    }),
    task("old, completed today", {
      scheduledDate: "2025-02-20",
      status: "completed",
      completedAt: ms("2025-03-10T00:30:00-04:00"),
    }),
    task("no date", {}),
    task("no date, completed last month", { status: "completed", completedAt: ms("2025-02-01T12:00:00-05:00") }),
    task("no date, completed at an unknown time", { status: "completed" }),
    task("planned for Wednesday", { scheduledDate: "2025-03-12" }),
    task("not a date", { scheduledDate: "someday" }),
    // Stamped by an earlier version with the UTC date at 21:00 on the 9th.
    task("UTC stamp from last night", { scheduledDate: "2025-03-10", createdAt: ms("2025-03-09T21:00:00-04:00") }),
  ];

  it.each([
    [
      "a morning",
      "2025-03-10T09:00:00-04:00",
      [
        "planned today",
        "pending from yesterday",
        "in progress from last week",
        "old, completed today",
        "no date",
        "no date, completed at an unknown time",
        "not a date",
        "UTC stamp from last night",
      ],
      {
        "pending from yesterday": "2025-03-09",
        "in progress from last week": "2025-03-03",
        "UTC stamp from last night": "2025-03-09",
      },
    ],
    [
      // The UTC stamp reads as tomorrow here, yet the task is tonight's.
      "the evening before",
      "2025-03-09T21:30:00-04:00",
      [
        "pending from yesterday",
        "in progress from last week",
        "completed yesterday",
        // Completions stamped later than now (a clock set back) stay in sight.
        "completed late yesterday",
        "old, completed today",
        "no date",
        "no date, completed at an unknown time",
        "not a date",
        "UTC stamp from last night",
      ],
      { "in progress from last week": "2025-03-03" },
    ],
  ])("on %s", (_name, now, shown, carried) => {
    const result = todayTasks(tasks, new Date(now));
    expect(result.shown.map((entry) => entry.id)).toEqual(shown);
    expect(Object.fromEntries(result.carriedFrom)).toEqual(carried);
  });

  it("lists what left Today by completion day, newest first", () => {
    const groups = earlierCompleted(tasks, new Date("2025-03-10T09:00:00-04:00"));
    expect(groups.map((group) => [group.day, group.tasks.map((entry) => entry.id)])).toEqual([
      ["2025-03-09", ["completed late yesterday", "completed yesterday"]],
      ["2025-02-01", ["no date, completed last month"]],
    ]);
  });

  it("reads an earlier UTC stamp as the local day of creation, never changing local stamps", () => {
    // Tokyo is ahead of UTC: 08:00 on the 10th there was still the 9th in UTC.
    process.env.TZ = "Asia/Tokyo";
    try {
      const created = ms("2025-03-10T08:00:00+09:00");
      expect(plannedDay({ scheduledDate: "2025-03-09", createdAt: created })).toBe("2025-03-10");
      expect(plannedDay({ scheduledDate: "2025-03-10", createdAt: created })).toBe("2025-03-10");
      expect(plannedDay({ scheduledDate: "2025-03-08", createdAt: created })).toBe("2025-03-08");
      const result = todayTasks([task("t", { scheduledDate: "2025-03-09", createdAt: created })], new Date(created));
      expect(result.carriedFrom.size).toBe(0);
    } finally {
      process.env.TZ = "America/New_York";
    }
    expect(completionDay({ completedAt: null, scheduledDate: "2025-03-09", createdAt: 0 })).toBe("2025-03-09");
  });
});

describe("the day tag of a carried-over task", () => {
  it.each([
    ["2025-03-11", "2025-03-12T09:00:00-04:00", "Tue"],
    ["2025-03-06", "2025-03-12T09:00:00-04:00", "Thu"], // six days back
    ["2025-03-05", "2025-03-12T09:00:00-04:00", "Mar 5"], // a week back
    ["2025-02-28", "2025-03-12T09:00:00-04:00", "Feb 28"],
    ["2024-12-30", "2025-01-02T09:00:00-05:00", "Mon"],
    ["2024-12-02", "2025-01-02T09:00:00-05:00", "Dec 2, 2024"],
    ["2025-03-08", "2025-03-09T00:30:00-05:00", "Sat"], // just after midnight, DST day
    ["2025-03-09", "2025-03-10T00:00:00-04:00", "Sun"],
  ])("%s seen on %s is %s", (day, now, tag) => {
    expect(dayTag(day, new Date(now))).toBe(tag);
  });
});
