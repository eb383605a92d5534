// Pure rules of the Today planner: where a task stands on today's timeline,
// the order of the schedule and the texts of times and durations.
import type { Task, TimerState } from "../../models/types";

export type TimelineStatus = "completed" | "current" | "missed" | "upcoming";

/** Minutes before its time a task still counts as current. */
const currentBeforeMinutes = 40;
/** Minutes ahead of its time a task already counts as current. */
const currentAheadMinutes = 20;

function parseClock(text: string): { hour: number; minute: number } | null {
  const [hourText, minuteText] = text.split(":");
  if (minuteText === undefined) return null;
  const hour = Number.parseInt(hourText, 10);
  const minute = Number.parseInt(minuteText, 10);
  if (Number.isNaN(hour) || Number.isNaN(minute)) return null;
  return { hour, minute };
}

export function timelineStatus(
  task: Pick<Task, "status" | "scheduledTime">,
  isTimerTask: boolean,
  now: Date,
): TimelineStatus {
  if (task.status === "completed") return "completed";
  if (isTimerTask) return "current";
  if (!task.scheduledTime) return "upcoming";
  const clock = parseClock(task.scheduledTime);
  if (!clock) return "upcoming";
  const difference =
    clock.hour * 60 + clock.minute - (now.getHours() * 60 + now.getMinutes());
  if (difference < -currentBeforeMinutes) return "missed";
  if (difference > currentAheadMinutes) return "upcoming";
  return "current";
}

/** Timed tasks first by their HH:MM text, then untimed ones oldest first; stable. */
export function sortBySchedule<T extends Pick<Task, "scheduledTime" | "createdAt">>(
  tasks: readonly T[],
): T[] {
  return [...tasks].sort((a, b) => {
    if (a.scheduledTime && b.scheduledTime) {
      return a.scheduledTime < b.scheduledTime ? -1 : a.scheduledTime > b.scheduledTime ? 1 : 0;
    }
    if (a.scheduledTime) return -1;
    if (b.scheduledTime) return 1;
    return a.createdAt - b.createdAt;
  });
}

const twoDigits = (value: number) => String(value).padStart(2, "0");

export function formatDurationChip(seconds: number | null | undefined): string {
  if (!seconds || seconds <= 0) return "25m";
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  if (hours > 0 && minutes > 0) return `${hours}h ${minutes}m`;
  if (hours > 0) return `${hours}h`;
  return `${minutes}m`;
}

export function formatClock12(text: string | null | undefined): string {
  if (!text) return "";
  const parts = text.split(":");
  if (parts.length < 2) return text;
  const hour = Number.parseInt(parts[0], 10);
  if (Number.isNaN(hour)) return text;
  const hour12 = hour % 12 === 0 ? 12 : hour % 12;
  return `${hour12}:${parts[1]} ${hour >= 12 ? "PM" : "AM"}`;
}

/** The half hour after now: 10:15 and 10:30 give 10:30, 10:45 gives 11:00. */
export function initialComposerTime(now: Date): string {
  const hour = now.getHours();
  if (now.getMinutes() > 30) return `${twoDigits((hour + 1) % 24)}:00`;
  return `${twoDigits(hour)}:30`;
}

/**
 * The task the focus card shows: the timer's task while it is still open,
 * else the first pending task (in list order) whose time is now, among those
 * `scheduledToday` accepts (a task carried over from an earlier day was
 * planned for that day's clock, not today's).
 */
export function currentTask(
  tasks: readonly Task[],
  timer: Pick<TimerState, "activeTaskId">,
  now: Date,
  scheduledToday: (task: Task) => boolean = () => true,
): Task | undefined {
  const timerTask = tasks.find((task) => task.id === timer.activeTaskId);
  if (timerTask && timerTask.status !== "completed") return timerTask;
  return tasks.find(
    (task) =>
      task.status !== "completed" && scheduledToday(task) && timelineStatus(task, false, now) === "current",
  );
}

/** Custom focus minutes typed in the composer: a whole number above zero, or null. */
export function parseCustomMinutes(text: string): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const minutes = Number.parseInt(text, 10);
  return minutes > 0 ? minutes : null;
}

/** The chosen minutes of a focus card for a task's duration in seconds. */
export function focusMinutes(durationSeconds: number | null | undefined): number {
  return Math.round((durationSeconds || 1500) / 60);
}

export const longDate = (now: Date) =>
  `${now.toLocaleDateString("en-US", { weekday: "long" })}, ${now.toLocaleDateString("en-US", {
    month: "long",
    day: "numeric",
  })}`;

export const shortDate = (now: Date) =>
  now.toLocaleDateString("en-US", { weekday: "short", month: "short", day: "numeric" });
