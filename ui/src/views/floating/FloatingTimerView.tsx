// The floating timer pill: the focus session's remaining time, always on
// top. A press that moves drags the window; a press released where it began
// is a click, which brings the main window back and hides the pill. While it
// shows, its live region says the session's changes and, unless turned off in
// Settings, the minutes left once a minute.
import { useComputed } from "@preact/signals";
import { useRef } from "preact/hooks";
import { currentWindow, invoke } from "../../bridge";
import { timerModel } from "../../models/app";
import { LiveRegion } from "../common/LiveRegion";
import { TimerAnnouncements } from "../common/TimerAnnouncements";
import { formatCountdown } from "../common/countdown";

/** Pixels the pointer may wander before a press counts as a drag. */
const dragThreshold = 3;

async function openMainWindow(): Promise<void> {
  try {
    await invoke("show_main_window");
    await invoke("close_floating_window");
  } catch (error) {
    console.error("Failed to switch to main window:", error);
  }
}

export function FloatingTimerView() {
  const countdown = useComputed(() => formatCountdown(timerModel.timerState.value.remainingSecs));
  const press = useRef<{ x: number; y: number; dragged: boolean } | null>(null);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button === 0) press.current = { x: event.screenX, y: event.screenY, dragged: false };
  };
  const onMouseMove = (event: MouseEvent) => {
    const current = press.current;
    if (!current || current.dragged || (event.buttons & 1) === 0) return;
    if (Math.hypot(event.screenX - current.x, event.screenY - current.y) < dragThreshold) return;
    current.dragged = true;
    currentWindow.startDrag().catch(() => {});
  };
  const onClick = () => {
    const dragged = press.current?.dragged ?? false;
    press.current = null;
    if (!dragged) void openMainWindow();
  };

  return (
    <main class="floating-timer">
      <h1 class="visually-hidden">Focus timer</h1>
      <button
        type="button"
        class="floating-timer-pill drag-region font-timer"
        title="Click to open vyn"
        onMouseDown={onMouseDown}
        onMouseMove={onMouseMove}
        onClick={onClick}
      >
        {countdown}
      </button>
      <TimerAnnouncements minutes />
      <LiveRegion />
    </main>
  );
}
