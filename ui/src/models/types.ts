// The records of the core as the interface reads them.

export type TaskStatus = "pending" | "in_progress" | "completed";

export interface Task {
  id: string;
  title: string;
  status: TaskStatus;
  /** 24-hour "HH:MM", or null. */
  scheduledTime: string | null;
  /** "YYYY-MM-DD": the local day (older tasks: the UTC day) it was planned for, or null. */
  scheduledDate?: string | null;
  /** Seconds. */
  duration: number;
  createdAt: number;
  /** When it was last completed (ms since the epoch), or null. */
  completedAt?: number | null;
}

export type TimerStatus = "idle" | "running" | "paused" | "completed";

export interface TimerState {
  status: TimerStatus;
  activeTaskId: string | null;
  taskTitle: string | null;
  duration: number;
  remainingSecs: number;
  startTime: number | null;
  endTime: number | null;
  pausedAt: number | null;
  completedAt: number | null;
}

export interface CreateTaskInput {
  title: string;
  scheduledTime: string | null;
  scheduledDate: string | null;
  duration: number | null;
}

export interface StartTimerInput {
  taskId: string;
  duration: number | null;
}

export const initialTimerState: TimerState = {
  status: "idle",
  activeTaskId: null,
  taskTitle: null,
  duration: 0,
  remainingSecs: 0,
  startTime: null,
  endTime: null,
  pausedAt: null,
  completedAt: null,
};
