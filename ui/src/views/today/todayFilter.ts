// Which tasks the Today planner shows for a given moment, and which completed
// tasks have left it for the Focus view. Pure functions of the task list and
// the local clock.
//
// Today shows: tasks planned for today; unfinished tasks planned for an
// earlier day (carried over, tagged with their day); tasks completed today,
// whatever day they were planned for; tasks without a day. Tasks completed on
// an earlier day leave it, as do tasks planned for a later day until then.
import type { Task } from "../../models/types";
import { daysBetween, localDateKey, parseDateKey, utcDateKey } from "../../models/day";

/**
 * The local day a task is planned for, or null when it has none (or a text
 * that is not a date). Earlier versions stamped new tasks with the UTC date;
 * such a stamp is recognised by matching the UTC day of the task's creation
 * but not its local day, and read as the local day it was created on. The
 * stored text is never changed.
 */
export function plannedDay(task: Pick<Task, "scheduledDate" | "createdAt">): string | null {
  const stamp = task.scheduledDate;
  if (!stamp || !parseDateKey(stamp)) return null;
  if (typeof task.createdAt === "number" && Number.isFinite(task.createdAt)) {
    const created = new Date(task.createdAt);
    const localDay = localDateKey(created);
    if (stamp === utcDateKey(created) && stamp !== localDay) return localDay;
  }
  return stamp;
}

/** The local day a completed task was completed on (its planned day when the time is unknown). */
export function completionDay(task: Pick<Task, "completedAt" | "scheduledDate" | "createdAt">): string | null {
  if (typeof task.completedAt === "number" && Number.isFinite(task.completedAt)) {
    return localDateKey(new Date(task.completedAt));
  }
  return plannedDay(task);
}

export interface TodayTasks {
  /** What Today shows, in list order. */
  shown: Task[];
  /** The earlier day of each carried-over task, by id. */
  carriedFrom: Map<string, string>;
}

export function todayTasks(tasks: readonly Task[], now: Date): TodayTasks {
  const today = localDateKey(now);
  const shown: Task[] = [];
  const carriedFrom = new Map<string, string>();
  for (const task of tasks) {
    if (task.status === "completed") {
      const day = completionDay(task);
      // A completion "after today" can only come from a clock set back: show it.
      if (day === null || day >= today) shown.push(task);
      continue;
    }
    const day = plannedDay(task);
    if (day === null || day === today) {
      shown.push(task);
    } else if (day < today) {
      shown.push(task);
      carriedFrom.set(task.id, day);
    }
  }
  return { shown, carriedFrom };
}

export interface CompletedDay {
  day: string;
  tasks: Task[];
}

/** Tasks completed before today, grouped by the day they were completed on, newest day first. */
export function earlierCompleted(tasks: readonly Task[], now: Date): CompletedDay[] {
  const today = localDateKey(now);
  const byDay = new Map<string, Task[]>();
  for (const task of tasks) {
    if (task.status !== "completed") continue;
    const day = completionDay(task);
    if (day === null || day >= today) continue;
    const list = byDay.get(day) ?? [];
    list.push(task);
    byDay.set(day, list);
  }
  const completedAt = (task: Task) => task.completedAt ?? 0;
  return [...byDay.entries()]
    .sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0))
    .map(([day, list]) => ({ day, tasks: [...list].sort((a, b) => completedAt(b) - completedAt(a)) }));
}

/**
 * The quiet tag of a carried-over task's day: the weekday within the last
 * six days ("Mon"), else the month and day ("Dec 2"), with the year when it
 * is not this year's.
 */
export function dayTag(day: string, now: Date): string {
  const date = parseDateKey(day);
  if (!date) return day;
  const ago = daysBetween(date, now);
  if (ago >= 1 && ago <= 6) return date.toLocaleDateString("en-US", { weekday: "short" });
  const sameYear = date.getFullYear() === now.getFullYear();
  return date.toLocaleDateString("en-US", {
    month: "short",
    day: "numeric",
    ...(sameYear ? {} : { year: "numeric" }),
  });
}

/** The full name of a day, for tooltips and headings: "Monday, December 1". */
export function longDay(day: string, now: Date): string {
  const date = parseDateKey(day);
  if (!date) return day;
  return date.toLocaleDateString("en-US", {
    weekday: "long",
    month: "long",
    day: "numeric",
    ...(date.getFullYear() === now.getFullYear() ? {} : { year: "numeric" }),
  });
}
