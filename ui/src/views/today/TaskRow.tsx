// One task of the schedule: completion check, time, title, duration and the
// row's actions, which show while the row is hovered or holds the focus.
import { useRef } from "preact/hooks";
import { tasksModel, timerModel } from "../../models/app";
import type { Task } from "../../models/types";
import { CheckIcon, PlayIcon, RestoreIcon, TrashIcon } from "../../icons";
import { IconButton } from "../common/IconButton";
import { firstConnected, useFocusHandOff } from "../common/focusHandOff";
import { formatClock12, formatDurationChip, type TimelineStatus } from "./schedule";
import { dayTag, longDay } from "./todayFilter";

interface Props {
  task: Task;
  status: TimelineStatus;
  isTimerTask: boolean;
  /** The earlier day ("YYYY-MM-DD") an unfinished task was carried over from. */
  carriedFrom?: string;
  now?: Date;
}

export function toggleCompletion(task: Task): Promise<unknown> {
  return task.status === "completed"
    ? tasksModel.restoreTask(task.id)
    : tasksModel.completeTask(task.id);
}

/**
 * Where the focus goes when a row that holds it leaves its list (completed,
 * restored or deleted): the same control of the next row, else of the row
 * before, else the composer's title field.
 */
function neighbourOf(row: HTMLElement): () => HTMLElement | null {
  const control = (document.activeElement as HTMLElement | null)?.getAttribute("title");
  const rows = [row.nextElementSibling, row.previousElementSibling];
  return () => {
    const neighbour = firstConnected(...rows);
    const same = control ? neighbour?.querySelector<HTMLElement>(`[title="${CSS.escape(control)}"]`) : null;
    return firstConnected(same, neighbour?.querySelector(".task-check"), document.querySelector(".composer-input"));
  };
}

export function TaskRow({ task, status, isTimerTask, carriedFrom, now = new Date() }: Props) {
  const row = useRef<HTMLLIElement>(null);
  useFocusHandOff(row, neighbourOf);
  const completed = task.status === "completed";
  const rowClass = [
    "task-row",
    completed ? "task-row-completed" : "",
    isTimerTask ? "task-row-timer" : "",
  ].join(" ");
  return (
    <li class={rowClass} data-task-id={task.id} ref={row}>
      <button
        type="button"
        class={`task-check ${completed ? "task-check-done" : ""}`}
        title={completed ? "Mark as pending" : "Mark as complete"}
        aria-label={`${completed ? "Mark as pending" : "Mark as complete"}: ${task.title}`}
        aria-pressed={completed}
        onClick={() => void toggleCompletion(task)}
      >
        {completed && <CheckIcon size={12} />}
      </button>
      {task.scheduledTime ? (
        <span
          class={`task-time font-timer ${completed ? "task-time-done" : status === "current" ? "task-time-current" : ""}`}
        >
          {formatClock12(task.scheduledTime)}
        </span>
      ) : (
        <span class="task-time task-time-anytime">Anytime</span>
      )}
      <span class="task-separator" aria-hidden="true">
        •
      </span>
      <span class={`task-title ${completed ? "task-title-done" : ""} ${isTimerTask ? "task-title-timer" : ""}`}>
        {task.title}
      </span>
      {carriedFrom && (
        <span class="day-tag" title={`Planned for ${longDay(carriedFrom, now)}`}>
          {dayTag(carriedFrom, now)}
        </span>
      )}
      {task.duration > 0 && <span class="duration-chip font-timer">{formatDurationChip(task.duration)}</span>}
      {!completed && status === "current" && !isTimerTask && <span class="badge badge-now">Now</span>}
      {!completed && status === "missed" && <span class="badge badge-passed">Passed</span>}
      <span class="row-actions">
        {!completed && (
          <IconButton
            label="Start focus timer on this task"
            aria-label={`Start focus timer on this task: ${task.title}`}
            class={`row-action ${isTimerTask ? "row-action-pinned" : ""}`}
            onClick={() => void timerModel.start({ taskId: task.id, duration: task.duration || 1500 })}
          >
            <PlayIcon size={14} />
          </IconButton>
        )}
        {completed && (
          <IconButton
            label="Restore task"
            aria-label={`Restore task: ${task.title}`}
            class="row-action"
            onClick={() => void toggleCompletion(task)}
          >
            <RestoreIcon size={14} />
          </IconButton>
        )}
        <IconButton
          label="Delete task"
          aria-label={`Delete task: ${task.title}`}
          class="row-action danger-hover"
          onClick={() => void tasksModel.deleteTask(task.id)}
        >
          <TrashIcon size={14} />
        </IconButton>
      </span>
    </li>
  );
}
