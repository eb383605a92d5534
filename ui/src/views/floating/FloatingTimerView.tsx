// The floating timer pill: the focus session's remaining time, always on
// top; a click brings the main window back and hides the pill.
import { useComputed } from "@preact/signals";
import { invoke } from "../../bridge";
import { timerModel } from "../../models/app";
import { formatCountdown } from "../today/schedule";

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
  return (
    <div class="floating-timer">
      <button
        type="button"
        class="floating-timer-pill drag-region font-timer"
        title="Click to open vyn"
        onClick={() => void openMainWindow()}
      >
        {countdown}
      </button>
    </div>
  );
}
