// The Today planner: header, the focus card of the current task, the
// composer and the schedule, all drawn from the window's task and timer
// models. What it shows is today's plan (see todayFilter); it moves to the
// new day at local midnight because it reads the day model.
import { useComputed } from "@preact/signals";
import { useMemo } from "preact/hooks";
import { dayModel, tasksModel, timerModel } from "../../models/app";
import { currentTask } from "./schedule";
import { todayTasks } from "./todayFilter";
import { FocusCard } from "./FocusCard";
import { ScheduleList } from "./ScheduleList";
import { TaskComposer } from "./TaskComposer";
import { TodayHeader } from "./TodayHeader";
import "./today.css";

export function TodayView() {
  const tasks = tasksModel.tasks.value;
  const today = dayModel.today.value;
  const activeTaskIdSignal = useComputed(() => timerModel.timerState.value.activeTaskId);
  const activeTaskId = activeTaskIdSignal.value;
  const now = new Date();
  const { shown, carriedFrom } = useMemo(() => todayTasks(tasks, new Date()), [tasks, today]);
  const focusTask = useMemo(() => {
    const plannedToday = new Set(shown.filter((task) => !carriedFrom.has(task.id)));
    return currentTask(tasks, { activeTaskId }, new Date(), (task) => plannedToday.has(task));
  }, [tasks, activeTaskId, shown, carriedFrom]);

  return (
    <div class="today-scroll todo-gradient-bg">
      <div class="todo-gradient-overlay" aria-hidden="true" />
      <div class="today-column">
        <TodayHeader tasks={shown} now={now} />
        {focusTask && <FocusCard key={`${focusTask.id}:${focusTask.duration}`} task={focusTask} />}
        <TaskComposer />
        <ScheduleList tasks={shown} carriedFrom={carriedFrom} activeTaskId={activeTaskId} now={now} />
      </div>
    </div>
  );
}
