// The card of the task to work on now, with the focus timer's controls. The
// countdown binds to a computed signal, so a tick redraws only its text.
import { useComputed } from "@preact/signals";
import { useRef, useState } from "preact/hooks";
import { tasksModel, timerModel } from "../../models/app";
import type { Task } from "../../models/types";
import { CheckIcon, ClockIcon, PauseIcon, PlayIcon, StopIcon } from "../../icons";
import { IconButton } from "../common/IconButton";
import { firstConnected, useFocusHandOff } from "../common/focusHandOff";
import { RadioGroup } from "../common/RadioGroup";
import { formatCountdown } from "../common/countdown";
import { focusMinutes, formatClock12 } from "./schedule";

const presets = [15, 25, 45, 60].map((minutes) => ({
  value: minutes,
  label: `${minutes}m`,
  title: `${minutes} minutes focus`,
}));

/** A card that gives way (its task completed, another task's turn) hands the focus to the next one. */
const nextCard = () => () =>
  firstConnected(document.querySelector(".focus-card .focus-primary"), document.querySelector(".composer-input"));

/** The stop button goes away with the session; the focus moves to the card's first button. */
function StopButton() {
  const button = useRef<HTMLButtonElement>(null);
  useFocusHandOff(button, nextCard);
  return (
    <IconButton ref={button} label="Stop timer" class="stop-button danger-hover" onClick={() => void timerModel.stop()}>
      <StopIcon size={12} fill="currentColor" />
    </IconButton>
  );
}

/** Render with key={task.id + duration} so the chosen minutes reset with the task. */
export function FocusCard({ task }: { task: Task }) {
  const [minutes, setMinutes] = useState(() => focusMinutes(task.duration));
  const card = useRef<HTMLElement>(null);
  useFocusHandOff(card, nextCard);
  const timer = timerModel.timerState;
  const status = useComputed(() =>
    timer.value.activeTaskId === task.id ? timer.value.status : "idle",
  );
  const countdown = useComputed(() => formatCountdown(timer.value.remainingSecs));
  const running = status.value === "running";
  const paused = status.value === "paused";
  const active = running || paused;

  return (
    <section class="focus-card theme-transition" aria-label="Current task" ref={card}>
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
        {/* One button that changes its words, so the keyboard focus stays on it
            from Start to Pause to Resume. */}
        <button
          type="button"
          class={`focus-primary ${running ? "button-outline" : "button-filled"}`}
          onClick={() =>
            void (running
              ? timerModel.pause()
              : paused
                ? timerModel.resume()
                : timerModel.start({ taskId: task.id, duration: minutes * 60 }))
          }
        >
          {running ? <PauseIcon size={14} /> : <PlayIcon size={14} />} {running ? "Pause" : paused ? "Resume" : "Start"}
        </button>
        {!active && (
          <RadioGroup
            label="Focus length"
            class="focus-presets"
            choices={presets}
            value={presets.some((preset) => preset.value === minutes) ? minutes : null}
            onChoose={setMinutes}
          />
        )}
        {active && <StopButton />}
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
