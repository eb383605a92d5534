// One turning column of the time picker: wheel, drag and click choose an
// entry; the arrow keys step it for keyboard users.
import { useRef, useState } from "preact/hooks";
import { clampIndex, dragSteps } from "./pickerTime";

const rowHeight = 32;
const wheelStepMs = 60;

interface Props {
  entries: readonly string[];
  index: number;
  onChange: (index: number) => void;
  label: string;
  width: number;
  align?: "left" | "center";
}

export function WheelColumn({ entries, index, onChange, label, width, align = "center" }: Props) {
  const [dragOffset, setDragOffset] = useState<number | null>(null);
  const drag = useRef<{ startY: number; pointerId: number; pressedIndex: number | null } | null>(null);
  const lastWheel = useRef(0);

  const choose = (next: number) => {
    const clamped = clampIndex(next, entries.length);
    if (clamped !== index) onChange(clamped);
  };

  const onWheel = (event: WheelEvent) => {
    event.preventDefault();
    if (event.deltaY === 0) return;
    const now = performance.now();
    if (now - lastWheel.current < wheelStepMs) return;
    lastWheel.current = now;
    choose(index + (event.deltaY > 0 ? 1 : -1));
  };

  const onPointerDown = (event: PointerEvent) => {
    if (event.button !== 0) return;
    const row = (event.target as Element).closest<HTMLElement>("[data-index]");
    drag.current = {
      startY: event.clientY,
      pointerId: event.pointerId,
      pressedIndex: row ? Number(row.dataset.index) : null,
    };
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    setDragOffset(0);
  };

  const onPointerMove = (event: PointerEvent) => {
    if (!drag.current || drag.current.pointerId !== event.pointerId) return;
    setDragOffset(event.clientY - drag.current.startY);
  };

  const finish = (event: PointerEvent) => {
    const state = drag.current;
    if (!state || state.pointerId !== event.pointerId) return;
    drag.current = null;
    const distance = event.clientY - state.startY;
    setDragOffset(null);
    if (Math.abs(distance) > 6) {
      choose(index + dragSteps(distance, rowHeight));
    } else if (Math.abs(distance) < 5 && state.pressedIndex !== null) {
      choose(state.pressedIndex);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const moves: Record<string, number> = {
      ArrowDown: index + 1,
      ArrowUp: index - 1,
      PageDown: index + 3,
      PageUp: index - 3,
      Home: 0,
      End: entries.length - 1,
    };
    if (!(event.key in moves)) return;
    event.preventDefault();
    choose(moves[event.key]);
  };

  const offset = rowHeight - index * rowHeight + (dragOffset ?? 0);

  return (
    <div
      class={`wheel-column wheel-${align}`}
      style={{ width: `${width}px` }}
      role="spinbutton"
      tabIndex={0}
      aria-label={label}
      aria-valuenow={index}
      aria-valuemin={0}
      aria-valuemax={entries.length - 1}
      aria-valuetext={entries[index]}
      onWheel={onWheel}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={finish}
      onPointerCancel={finish}
      onKeyDown={onKeyDown}
    >
      <div
        class={`wheel-track ${dragOffset === null ? "wheel-animated" : ""}`}
        style={{ transform: `translateY(${offset}px)` }}
      >
        {entries.map((entry, entryIndex) => {
          const distance = Math.abs(entryIndex - index);
          const tier = distance === 0 ? "wheel-row-chosen" : distance === 1 ? "wheel-row-near" : "wheel-row-far";
          return (
            <div key={entry} class={`wheel-row ${tier}`} data-index={entryIndex}>
              {entry}
            </div>
          );
        })}
      </div>
    </div>
  );
}
