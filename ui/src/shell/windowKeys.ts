// The key combinations every window answers while it has keyboard focus;
// the system-wide ones are the core's.
import { invoke } from "../bridge";

export type WindowKeyAction = "quickNote" | "clipboardPanel";

export function windowKeyAction(
  event: Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "shiftKey" | "key" | "code">,
): WindowKeyAction | null {
  if (!(event.ctrlKey || event.metaKey) || !event.shiftKey) return null;
  if (event.code === "Space" || event.key === " " || event.key === "Spacebar") return "quickNote";
  if (event.key === "V" || event.key === "v" || event.code === "KeyV") return "clipboardPanel";
  return null;
}

/** Installs the window-level key handler; returns release. */
export function installWindowKeys(): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const action = windowKeyAction(event);
    if (!action) return;
    event.preventDefault();
    if (action === "quickNote") {
      invoke("open_quick_note_window").catch((error) =>
        console.error("Failed to open quick note:", error),
      );
    } else {
      invoke("toggle_clipboard_panel").catch((error) =>
        console.error("Failed to toggle clipboard panel:", error),
      );
    }
  };
  window.addEventListener("keydown", onKeyDown);
  return () => window.removeEventListener("keydown", onKeyDown);
}
