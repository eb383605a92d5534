// Turns a primary-button press on an element marked `drag-region` (and not
// inside a `no-drag` one or a control) into a window drag.
import { currentWindow } from "../bridge";

const controls = "button, input, textarea, select, a, [contenteditable='true'], .no-drag";

export function installDragRegions(): () => void {
  const onMouseDown = (event: MouseEvent) => {
    // The second press of a double click is left to the dblclick handlers.
    if (event.button !== 0 || event.detail > 1) return;
    const target = event.target as Element | null;
    if (!target?.closest?.(".drag-region") || target.closest(controls)) return;
    currentWindow.startDrag().catch(() => {});
  };
  document.addEventListener("mousedown", onMouseDown);
  return () => document.removeEventListener("mousedown", onMouseDown);
}
