// What the live region says about the focus timer: a session starting,
// pausing, resuming and ending, and (where asked for) the minutes left, once
// a minute. A pure follower of the timer states a window receives, in order;
// it never reads a clock, so the minutes follow the core's count.
import type { TimerState } from "./types";

type Seen = Pick<TimerState, "status" | "activeTaskId" | "taskTitle" | "remainingSecs" | "startTime">;

const active = (state: Seen) => state.status === "running" || state.status === "paused";

/** Whole minutes left, rounded up: 24:59 is "25 minutes". */
export const minutesLeft = (seconds: number) => Math.max(0, Math.ceil(seconds / 60));

export const minutesText = (minutes: number) => (minutes === 1 ? "1 minute" : `${minutes} minutes`);

export class TimerNarration {
  private last: Seen | null = null;
  /** The title of the session in progress (the state after a stop has none). */
  private title: string | null = null;
  /** The minute count said last for the running session. */
  private minutesSaid: number | null = null;

  /**
   * Takes the next state; answers what to say, or null. The first state only
   * sets the scene: a window opened mid-session says nothing about its start.
   */
  next(state: Seen, options: { minutes: boolean }): string | null {
    const previous = this.last;
    this.last = { ...state };
    if (state.taskTitle) this.title = state.taskTitle;
    if (!previous) {
      this.minutesSaid = state.status === "running" ? minutesLeft(state.remainingSecs) : null;
      return null;
    }
    const named = (what: string) => (this.title ? `${what}: ${this.title}` : what);
    const sameSession =
      active(previous) && previous.activeTaskId === state.activeTaskId && previous.startTime === state.startTime;

    if (active(state) && !sameSession) {
      this.title = state.taskTitle;
      this.minutesSaid = minutesLeft(state.remainingSecs);
      const started = named("Focus session started");
      return `${started}, ${minutesText(this.minutesSaid)}${state.status === "paused" ? ", paused" : ""}`;
    }
    if (!active(state)) {
      this.minutesSaid = null;
      if (!active(previous)) return null;
      return named(state.status === "completed" ? "Focus session completed" : "Focus session stopped");
    }
    if (previous.status === "running" && state.status === "paused") {
      this.minutesSaid = null;
      return `${named("Focus session paused")}, ${minutesText(minutesLeft(state.remainingSecs))} left`;
    }
    if (previous.status === "paused" && state.status === "running") {
      this.minutesSaid = minutesLeft(state.remainingSecs);
      return named("Focus session resumed");
    }
    if (state.status === "running" && options.minutes) {
      const minutes = minutesLeft(state.remainingSecs);
      if (this.minutesSaid !== null && minutes >= 1 && minutes < this.minutesSaid) {
        this.minutesSaid = minutes;
        return `${minutesText(minutes)} left`;
      }
    }
    return null;
  }
}
