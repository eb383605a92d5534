// The card that adds a task: title, focus duration and scheduled time. The
// time and duration stay for the next task; the title clears after an add.
import { useCallback, useRef, useState } from "preact/hooks";
import { tasksModel } from "../../models/app";
import { ClockIcon, PlusIcon } from "../../icons";
import { useOutsidePress } from "../common/useOutsidePress";
import { localDateKey } from "../../models/day";
import { formatClock12, initialComposerTime, parseCustomMinutes } from "./schedule";
import { TimePicker } from "./TimePicker";

type Popover = "none" | "duration" | "time";

const durationPresets = [15, 25, 45, 60, 90];

export function TaskComposer() {
  const [title, setTitle] = useState("");
  const [busy, setBusy] = useState(false);
  const [minutes, setMinutes] = useState(25);
  const [customText, setCustomText] = useState("");
  const [time, setTime] = useState(() => initialComposerTime(new Date()));
  const [popover, setPopover] = useState<Popover>("none");
  const input = useRef<HTMLInputElement>(null);
  const durationAnchor = useRef<HTMLDivElement>(null);
  const timeAnchor = useRef<HTMLDivElement>(null);
  const durationButton = useRef<HTMLButtonElement>(null);
  const timeButton = useRef<HTMLButtonElement>(null);

  const closePopover = useCallback(() => setPopover("none"), []);
  useOutsidePress(popover === "duration", [durationAnchor], closePopover);
  useOutsidePress(popover === "time", [timeAnchor], closePopover);

  const toggle = (which: Popover) => setPopover((open) => (open === which ? "none" : which));

  /** Escape inside a popover closes it and gives the focus back to its button. */
  const onPopoverKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    const button = popover === "duration" ? durationButton : timeButton;
    setPopover("none");
    button.current?.focus();
  };

  const trimmed = title.trim();
  const canSubmit = trimmed !== "" && !busy;

  const submit = async () => {
    if (!canSubmit) return;
    setBusy(true);
    try {
      await tasksModel.createTask({
        title: trimmed,
        scheduledTime: time || null,
        // The local day: the day the person planning it is living.
        scheduledDate: localDateKey(new Date()),
        duration: Math.max(60, minutes * 60),
      });
      setTitle("");
      setPopover("none");
      input.current?.focus();
    } catch (error) {
      console.error("Failed to add todo:", error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div class="composer theme-transition focus-frame">
      <input
        ref={input}
        class="composer-input framed-field"
        type="text"
        placeholder="Add a task or thought..."
        aria-label="Task title"
        value={title}
        onInput={(event) => setTitle(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.isComposing) {
            event.preventDefault();
            void submit();
          }
        }}
      />
      <div class="composer-actions">
        <div class="popover-anchor" ref={durationAnchor}>
          <button
            ref={durationButton}
            type="button"
            class={`composer-button ${popover === "duration" ? "composer-button-open" : ""}`}
            title="Change focus duration"
            aria-label={`Change focus duration, ${minutes}m`}
            aria-haspopup="dialog"
            aria-expanded={popover === "duration"}
            onClick={() => toggle("duration")}
          >
            <span class="font-timer">{minutes}m</span>
          </button>
          {popover === "duration" && (
            <div
              class="popover duration-popover popover-enter"
              role="dialog"
              aria-label="Focus Duration"
              onKeyDown={onPopoverKeyDown}
            >
              <div class="popover-title">Focus Duration</div>
              <div class="duration-grid">
                {durationPresets.map((preset) => (
                  <button
                    key={preset}
                    type="button"
                    class={`chip ${minutes === preset ? "chip-current" : ""}`}
                    aria-pressed={minutes === preset}
                    onClick={() => {
                      setMinutes(preset);
                      setCustomText("");
                      setPopover("none");
                      durationButton.current?.focus();
                    }}
                  >
                    {preset}m
                  </button>
                ))}
              </div>
              <div class="popover-divider" />
              <label class="custom-minutes">
                <input
                  type="number"
                  min={1}
                  max={480}
                  placeholder="Custom"
                  aria-label="Custom minutes"
                  value={customText}
                  onInput={(event) => {
                    const text = event.currentTarget.value;
                    setCustomText(text);
                    const parsed = parseCustomMinutes(text);
                    if (parsed !== null) setMinutes(parsed);
                  }}
                  onKeyDown={(event) => {
                    if (event.key === "Enter") {
                      event.preventDefault();
                      setPopover("none");
                      durationButton.current?.focus();
                    }
                  }}
                />
                <span>min</span>
              </label>
            </div>
          )}
        </div>
        <div class="popover-anchor" ref={timeAnchor}>
          <button
            ref={timeButton}
            type="button"
            class={`composer-button ${popover === "time" ? "composer-button-open" : ""}`}
            title="Pick scheduled time"
            aria-label={`Pick scheduled time, ${time ? formatClock12(time) : "none"}`}
            aria-haspopup="dialog"
            aria-expanded={popover === "time"}
            onClick={() => toggle("time")}
          >
            <ClockIcon size={14} class={time ? "accent-icon" : ""} />
            <span class={time ? "font-timer" : ""}>{time ? formatClock12(time) : "Time"}</span>
          </button>
          {popover === "time" && (
            <div
              class="popover time-popover popover-enter"
              role="dialog"
              aria-label="Scheduled time"
              onKeyDown={onPopoverKeyDown}
            >
              <TimePicker
                value={time}
                onChange={(next) => setTime(next)}
                onClear={() => {
                  setTime("");
                  setPopover("none");
                  timeButton.current?.focus();
                }}
                onDone={() => {
                  setPopover("none");
                  timeButton.current?.focus();
                }}
              />
            </div>
          )}
        </div>
        <button
          type="button"
          class={`composer-add ${trimmed ? "composer-add-ready" : ""}`}
          disabled={!canSubmit}
          onClick={() => void submit()}
        >
          <PlusIcon size={14} /> Add
        </button>
      </div>
    </div>
  );
}
