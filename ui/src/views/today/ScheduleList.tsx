// The day's tasks: unfinished ones carried over from earlier days (oldest day
// first), today's pending ones by schedule, then the completed section.
import { useState } from "preact/hooks";
import type { Task } from "../../models/types";
import { CalendarIcon } from "../../icons";
import { sortBySchedule, timelineStatus } from "./schedule";
import { TaskRow } from "./TaskRow";

interface Props {
  tasks: readonly Task[];
  /** The earlier day of each carried-over task, by id. */
  carriedFrom?: ReadonlyMap<string, string>;
  activeTaskId: string | null;
  now: Date;
}

const noneCarried: ReadonlyMap<string, string> = new Map();

export function ScheduleList({ tasks, carriedFrom = noneCarried, activeTaskId, now }: Props) {
  const [expanded, setExpanded] = useState(true);

  if (tasks.length === 0) {
    return (
      <div class="schedule-empty">
        <CalendarIcon size={24} />
        <div class="schedule-empty-title">No scheduled tasks for today</div>
        <div class="schedule-empty-help">Add what you plan to do and set a scheduled time above.</div>
      </div>
    );
  }

  const open = tasks.filter((task) => task.status !== "completed");
  const carried = sortBySchedule(open.filter((task) => carriedFrom.has(task.id))).sort((a, b) => {
    const dayA = carriedFrom.get(a.id)!;
    const dayB = carriedFrom.get(b.id)!;
    return dayA < dayB ? -1 : dayA > dayB ? 1 : 0;
  });
  const pending = [...carried, ...sortBySchedule(open.filter((task) => !carriedFrom.has(task.id)))];
  const completed = sortBySchedule(tasks.filter((task) => task.status === "completed"));
  const row = (task: Task) => {
    const isTimerTask = task.id === activeTaskId;
    const day = carriedFrom.get(task.id);
    // A carried-over task's time was on its own day's clock: it is neither
    // "Now" nor "Passed" today; its day tag says where it comes from.
    const status = day && !isTimerTask ? "upcoming" : timelineStatus(task, isTimerTask, now);
    return <TaskRow key={task.id} task={task} isTimerTask={isTimerTask} status={status} carriedFrom={day} now={now} />;
  };

  return (
    <section class="schedule" aria-label="Schedule">
      <div class="section-heading">
        <span>Schedule</span>
        <span class="section-count">{pending.length}</span>
      </div>
      {pending.length > 0 ? (
        <ul class="task-list" aria-label="Pending tasks">
          {pending.map(row)}
        </ul>
      ) : (
        <div class="all-done">All planned tasks completed for today!</div>
      )}
      {completed.length > 0 && (
        <>
          <div class="schedule-divider" />
          <div class="section-heading">
            <span>Completed</span>
            <span class="section-count">{completed.length}</span>
            <button
              type="button"
              class="section-toggle"
              aria-expanded={expanded}
              onClick={() => setExpanded((open) => !open)}
            >
              {expanded ? "Hide" : "Show"}
            </button>
          </div>
          {expanded && (
            <ul class="task-list" aria-label="Completed tasks">
              {completed.map(row)}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
