// Says the focus timer's changes in the window's live region: a session
// starting, pausing, resuming and ending, and, in a window that counts
// `minutes` and while the setting allows it, the minutes left once a minute.
// A hidden window keeps following the timer but says nothing, so only the
// windows on screen speak.
import { effect } from "@preact/signals";
import { useEffect } from "preact/hooks";
import { announcer, settingsModel, timerModel } from "../../models/app";
import { TimerNarration } from "../../models/timerNarration";

export function TimerAnnouncements({ minutes }: { minutes: boolean }) {
  useEffect(() => {
    const narration = new TimerNarration();
    return effect(() => {
      if (!timerModel.loaded.value) return;
      const state = timerModel.timerState.value;
      // Read without following: a change of the setting alone says nothing.
      const sayMinutes = minutes && settingsModel.settings.peek().announceMinutes;
      const message = narration.next(state, { minutes: sayMinutes });
      if (message && document.visibilityState !== "hidden") announcer.say(message);
    });
  }, [minutes]);
  return null;
}
