// The block menu that "/" opens in the editing region. The caret stays in
// the region: entries run on mouse press, the keys are the editor's.
import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import type { SlashEntry } from "./editorLogic";
import { CheckListIcon, CodeIcon, LinkIcon, ListIcon, QuoteIcon } from "./noteIcons";

const tiles: Record<string, ComponentChildren> = {
  h1: "H1",
  h2: "H2",
  h3: "H3",
  todo: <CheckListIcon size={15} />,
  bullet: <ListIcon size={15} />,
  numbered: "1.",
  quote: <QuoteIcon size={15} />,
  code: <CodeIcon size={15} />,
  divider: "—",
  link: <LinkIcon size={15} />,
};

interface Props {
  entries: SlashEntry[];
  highlighted: number;
  onHighlight: (index: number) => void;
  onRun: (entry: SlashEntry) => void;
}

export function SlashMenu({ entries, highlighted, onHighlight, onRun }: Props) {
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    list.current?.querySelector(".slash-entry-current")?.scrollIntoView({ block: "nearest" });
  }, [highlighted]);

  return (
    <div class="slash-menu popover-enter-left" role="listbox" aria-label="Basic blocks" ref={list}>
      <div class="slash-title">Basic blocks</div>
      {entries.map((entry, index) => (
        <div
          key={entry.id}
          role="option"
          aria-selected={index === highlighted}
          class={`slash-entry ${index === highlighted ? "slash-entry-current" : ""}`}
          onMouseEnter={() => onHighlight(index)}
          onMouseDown={(event) => {
            event.preventDefault();
            onRun(entry);
          }}
        >
          <span class="slash-tile">{tiles[entry.id]}</span>
          <span class="slash-text">
            <span class="slash-label">{entry.label}</span>
            <span class="slash-description">{entry.description}</span>
          </span>
        </div>
      ))}
    </div>
  );
}
