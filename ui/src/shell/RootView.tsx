// The root of every window: starts the shared models and key handling, then
// shows the view of the window it runs in, chosen once per page load.
import { useLayoutEffect, useState } from "preact/hooks";
import { windowLabel } from "../bridge";
import { settingsModel, tasksModel, themeController, timerModel } from "../models/app";
import { ClipboardPanelView } from "../views/clipboard/ClipboardPanelView";
import { FloatingTimerView } from "../views/floating/FloatingTimerView";
import { MainWindowView } from "../views/main/MainWindowView";
import { QuickNoteView } from "../views/quicknote/QuickNoteView";
import { installDragRegions } from "./dragRegions";
import { installWindowKeys } from "./windowKeys";

export function viewForLabel(label: string) {
  switch (label) {
    case "floating_timer":
      return FloatingTimerView;
    case "quick_note":
      return QuickNoteView;
    case "clipboard_panel":
      return ClipboardPanelView;
    default:
      return MainWindowView;
  }
}

export function RootView() {
  const [label, setLabel] = useState<string | null>(null);

  useLayoutEffect(() => {
    const releases = [
      themeController.connect(),
      installWindowKeys(),
      installDragRegions(),
      tasksModel.connect(),
      timerModel.connect(),
      settingsModel.connect(),
    ];
    setLabel(windowLabel());
    return () => releases.reverse().forEach((release) => release());
  }, []);

  if (label === null) return null;
  const View = viewForLabel(label);
  return <View />;
}
