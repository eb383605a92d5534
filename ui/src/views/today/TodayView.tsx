// The Today planner: header, the focus card of the current task, the
// composer and the schedule, all drawn from the window's task and timer models.
import { useComputed } from "@preact/signals";
import { useMemo } from "preact/hooks";
import { tasksModel, timerModel } from "../../models/app";
import { currentTask } from "./schedule";
import { FocusCard } from "./FocusCard";
import { ScheduleList } from "./ScheduleList";
import { TaskComposer } from "./TaskComposer";
import { TodayHeader } from "./TodayHeader";

export function TodayView() {
  const tasks = tasksModel.tasks.value;
  const activeTaskIdSignal = useComputed(() => timerModel.timerState.value.activeTaskId);
  const activeTaskId = activeTaskIdSignal.value;
  const now = new Date();
  const focusTask = useMemo(
    () => currentTask(tasks, { activeTaskId }, new Date()),
    [tasks, activeTaskId],
  );

  return (
    <div class="today-scroll todo-gradient-bg">
      <div class="todo-gradient-overlay" aria-hidden="true" />
      <div class="today-column">
        <TodayHeader tasks={tasks} now={now} />
        {focusTask && <FocusCard key={`${focusTask.id}:${focusTask.duration}`} task={focusTask} />}
        <TaskComposer />
        <ScheduleList tasks={tasks} activeTaskId={activeTaskId} now={now} />
      </div>
    </div>
  );
}
