// The Focus workspace's copy of the recorded focus sessions. They come from
// "get_focus_history" and are asked for again whenever the timer changes
// state (every session ends with a "timer:state_changed"), when sessions
// arrive from another computer ("focus_history:changed"), when the day
// changes and when the event stream connects. At first only the last days are
// asked for; the whole history only when the current streak reaches back as
// far as those days go.
import { effect, signal, type ReadonlySignal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";
import { currentStreak, dayStartMs, type FocusSession } from "../views/focus/focusStats";
import { shiftDateKey } from "./day";

/** Days asked for at first, today included. */
export const firstWindowDays = 60;

export class FocusHistory {
  readonly sessions = signal<FocusSession[]>([]);
  /** The whole history is asked for, not only the first days. */
  private readonly everything = signal(false);

  /** Follows `today` (a "YYYY-MM-DD" key) and the timer; returns release. */
  connect(today: ReadonlySignal<string>): () => void {
    return effect(() => {
      const day = today.value;
      const everything = this.everything.value;
      const firstDay = shiftDateKey(day, -(firstWindowDays - 1));
      const from = everything ? null : dayStartMs(firstDay);
      let alive = true;
      const load = () =>
        invoke("get_focus_history", { from, to: null }).then(
          (list) => {
            if (!alive || !Array.isArray(list)) return;
            this.sessions.value = list;
            // A streak as long as the window may go on before it: ask for all.
            const streak = currentStreak(list, new Date());
            if (!everything && streak.since !== null && streak.since <= firstDay) this.everything.value = true;
          },
          (error) => console.error("Failed to get focus history:", error),
        );
      void load();
      const release = listenOrLog("timer:state_changed", () => void load());
      // Sessions another computer recorded, brought by the sync folder.
      const releaseArrived = listenOrLog("focus_history:changed", () => void load());
      // A session may have ended while the event stream was not connected.
      const releaseConnected = onConnected(() => void load());
      return () => {
        alive = false;
        release();
        releaseArrived();
        releaseConnected();
      };
    });
  }
}
