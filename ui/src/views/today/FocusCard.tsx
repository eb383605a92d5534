// The card of the task to work on now, with the focus timer's controls. The
// countdown binds to a computed signal, so a tick redraws only its text.
import { useComputed } from "@preact/signals";
import { useState } from "preact/hooks";
import { tasksModel, timerModel } from "../../models/app";
import type { Task } from "../../models/types";
import { CheckIcon, ClockIcon, PauseIcon, PlayIcon, StopIcon } from "../../icons";
import { IconButton } from "../common/IconButton";
import { focusMinutes, formatClock12, formatCountdown } from "./schedule";

const presets = [15, 25, 45, 60];

/** Render with key={task.id + duration} so the chosen minutes reset with the task. */
export function FocusCard({ task }: { task: Task }) {
  const [minutes, setMinutes] = useState(() => focusMinutes(task.duration));
  const timer = timerModel.timerState;
  const status = useComputed(() =>
    timer.value.activeTaskId === task.id ? timer.value.status : "idle",
  );
  const countdown = useComputed(() => formatCountdown(timer.value.remainingSecs));
  const running = status.value === "running";
  const paused = status.value === "paused";
  const active = running || paused;

  return (
    <section class="focus-card theme-transition" aria-label="Current task">
      <div class="focus-top">
        <span class="focus-when">
          <ClockIcon size={14} />
          {task.scheduledTime ? (
            <span class="font-timer">{formatClock12(task.scheduledTime)}</span>
          ) : (
            <span>Current task</span>
          )}
        </span>
        {active && (
          <span class="focus-countdown">
            <span class="font-timer focus-countdown-text" role="timer" aria-live="off">
              {countdown}
            </span>
            {paused && <span class="badge badge-amber">Paused</span>}
          </span>
        )}
      </div>
      <div class="focus-title">{task.title}</div>
      <div class="focus-controls">
        {running ? (
          <button type="button" class="button-outline" onClick={() => void timerModel.pause()}>
            <PauseIcon size={14} /> Pause
          </button>
        ) : paused ? (
          <button type="button" class="button-filled" onClick={() => void timerModel.resume()}>
            <PlayIcon size={14} /> Resume
          </button>
        ) : (
          <>
            <button
              type="button"
              class="button-filled"
              onClick={() => void timerModel.start({ taskId: task.id, duration: minutes * 60 })}
            >
              <PlayIcon size={14} /> Start
            </button>
            <div class="segmented focus-presets" role="radiogroup" aria-label="Focus length">
              {presets.map((preset) => (
                <button
                  key={preset}
                  type="button"
                  role="radio"
                  aria-checked={minutes === preset}
                  class={`segment ${minutes === preset ? "segment-current" : ""}`}
                  title={`${preset} minutes focus`}
                  onClick={() => setMinutes(preset)}
                >
                  {preset}m
                </button>
              ))}
            </div>
          </>
        )}
        {active && (
          <IconButton label="Stop timer" class="stop-button danger-hover" onClick={() => void timerModel.stop()}>
            <StopIcon size={12} fill="currentColor" />
          </IconButton>
        )}
        <button
          type="button"
          class="button-ghost focus-complete"
          onClick={() => void tasksModel.completeTask(task.id)}
        >
          <CheckIcon size={14} /> Complete
        </button>
      </div>
    </section>
  );
}
