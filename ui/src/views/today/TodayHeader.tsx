import type { Task } from "../../models/types";
import { longDate } from "./schedule";

export function TodayHeader({ tasks, now }: { tasks: readonly Task[]; now: Date }) {
  const completed = tasks.filter((task) => task.status === "completed").length;
  return (
    <header class="today-header">
      <div class="today-header-row">
        <h1>Today</h1>
        {tasks.length > 0 && (
          <span class="badge today-progress">
            {completed} of {tasks.length} completed
          </span>
        )}
      </div>
      <div class="today-date">{longDate(now)}</div>
    </header>
  );
}
