// A segmented choice that is one radio group to the keyboard: one tab stop
// (the chosen segment, or the first when none is chosen), the arrow keys move
// to the next or previous segment and choose it, wrapping around, Home and
// End go to the ends.
import type { ComponentChildren } from "preact";
import { useRef } from "preact/hooks";

export interface Choice<T> {
  value: T;
  label: ComponentChildren;
  /** The tooltip, when the label needs one. */
  title?: string;
}

interface Props<T> {
  label: string;
  choices: ReadonlyArray<Choice<T>>;
  value: T | null;
  onChoose: (value: T) => void;
  class?: string;
}

export function RadioGroup<T>({ label, choices, value, onChoose, class: className }: Props<T>) {
  const group = useRef<HTMLDivElement>(null);
  const chosen = choices.findIndex((choice) => choice.value === value);
  const tabStop = chosen >= 0 ? chosen : 0;

  const onKeyDown = (event: KeyboardEvent) => {
    const at = chosen >= 0 ? chosen : 0;
    const last = choices.length - 1;
    const moves: Record<string, number> = {
      ArrowRight: at === last ? 0 : at + 1,
      ArrowDown: at === last ? 0 : at + 1,
      ArrowLeft: at === 0 ? last : at - 1,
      ArrowUp: at === 0 ? last : at - 1,
      Home: 0,
      End: last,
    };
    if (!(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    const next = moves[event.key];
    onChoose(choices[next].value);
    group.current?.querySelectorAll<HTMLElement>("[role='radio']")[next]?.focus();
  };

  return (
    <div class={`segmented ${className ?? ""}`} role="radiogroup" aria-label={label} ref={group} onKeyDown={onKeyDown}>
      {choices.map((choice, index) => (
        <button
          key={String(choice.value)}
          type="button"
          role="radio"
          aria-checked={index === chosen}
          tabIndex={index === tabStop ? 0 : -1}
          class={`segment ${index === chosen ? "segment-current" : ""}`}
          title={choice.title}
          onClick={() => onChoose(choice.value)}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}
