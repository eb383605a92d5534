// Figures of the Focus view, worked out from the recorded focus sessions on
// the local calendar: focused time per day, this week's total, the current
// streak. A session counts on the local day it started on. Pure functions.
import { addLocalDays, localDateKey, parseDateKey, shiftDateKey, startOfLocalDay } from "../../models/day";

/** A recorded focus session, as "get_focus_history" answers it. */
export interface FocusSession {
  taskId: string | null;
  taskTitle: string | null;
  startTime: number;
  endTime: number;
  focusedSecs: number;
  outcome: "completed" | "stopped";
}

export interface TaskTotal {
  /** The task's id, or its title for sessions without one. */
  key: string;
  title: string;
  focusedSecs: number;
  sessions: number;
}

export interface DayTotal {
  day: string;
  focusedSecs: number;
  sessions: number;
  /** The tasks worked on that day, most focused first. */
  tasks: TaskTotal[];
}

/** The local day a session counts on. */
export const sessionDay = (session: Pick<FocusSession, "startTime">) => localDateKey(new Date(session.startTime));

/** The keys of the `count` days ending with `now`'s, oldest first. */
export function lastDays(now: Date, count: number): string[] {
  const days: string[] = [];
  for (let back = count - 1; back >= 0; back--) days.push(localDateKey(addLocalDays(now, -back)));
  return days;
}

/** Totals for each of `days`, in their order; days without sessions are zero. */
export function dayTotals(sessions: readonly FocusSession[], days: readonly string[]): DayTotal[] {
  const totals = new Map<string, DayTotal>(days.map((day) => [day, { day, focusedSecs: 0, sessions: 0, tasks: [] }]));
  for (const session of sessions) {
    const total = totals.get(sessionDay(session));
    if (!total || !(session.focusedSecs > 0)) continue;
    total.focusedSecs += session.focusedSecs;
    total.sessions += 1;
    const title = session.taskTitle ?? "Untitled task";
    const key = session.taskId ?? `title:${title}`;
    let task = total.tasks.find((entry) => entry.key === key);
    if (!task) {
      task = { key, title, focusedSecs: 0, sessions: 0 };
      total.tasks.push(task);
    }
    task.focusedSecs += session.focusedSecs;
    task.sessions += 1;
    // The latest title a task was worked under names it.
    task.title = title;
  }
  for (const total of totals.values()) total.tasks.sort((a, b) => b.focusedSecs - a.focusedSecs);
  return days.map((day) => totals.get(day)!);
}

/** Local midnight starting the week (Monday) that holds `now`. */
export function weekStart(now: Date): Date {
  const sinceMonday = (now.getDay() + 6) % 7;
  return addLocalDays(now, -sinceMonday);
}

/** Seconds focused in sessions that started this week (Monday to now). */
export function weekTotal(sessions: readonly FocusSession[], now: Date): number {
  const from = weekStart(now).getTime();
  const to = addLocalDays(now, 1).getTime();
  return sessions
    .filter((session) => session.startTime >= from && session.startTime < to && session.focusedSecs > 0)
    .reduce((sum, session) => sum + session.focusedSecs, 0);
}

export interface Streak {
  /** Days in a row with at least one session, ending today, or yesterday while today has none yet. */
  days: number;
  /** The first day of the streak, or null when there is none. */
  since: string | null;
}

/** The current streak. A day without a session so far today does not break it before the day is over. */
export function currentStreak(sessions: readonly FocusSession[], now: Date): Streak {
  const focusedDays = new Set(sessions.filter((session) => session.focusedSecs > 0).map(sessionDay));
  const today = localDateKey(now);
  let day = focusedDays.has(today) ? today : shiftDateKey(today, -1);
  let days = 0;
  let since: string | null = null;
  while (focusedDays.has(day)) {
    days += 1;
    since = day;
    day = shiftDateKey(day, -1);
  }
  return { days, since };
}

/** "0m", "25m", "1h", "2h 5m": focused time, rounded down to the minute. */
export function formatFocus(seconds: number): string {
  const minutes = Math.floor(Math.max(0, seconds) / 60);
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (hours === 0) return seconds > 0 && minutes === 0 ? `${Math.floor(seconds)}s` : `${minutes}m`;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

/** The short label over a bar: "–" for nothing, "25m", "1.5h" (a tenth of an hour). */
export function formatBarValue(seconds: number): string {
  if (!(seconds > 0)) return "–";
  if (seconds < 60) return `${Math.floor(seconds)}s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.round(minutes / 6) / 10;
  return `${Number.isInteger(hours) ? hours.toFixed(0) : hours.toFixed(1)}h`;
}

/** Local midnight at the start of `day`, in milliseconds; for asking the core. */
export function dayStartMs(day: string): number {
  return (parseDateKey(day) ?? startOfLocalDay(new Date())).getTime();
}

/** "Mon, Dec 8". */
export function shortDay(day: string): string {
  const date = parseDateKey(day);
  return date ? date.toLocaleDateString("en-US", { weekday: "short", month: "short", day: "numeric" }) : day;
}
