// The slash menu's state in the editing region: open while the caret stands
// after a "/" and a short filter in text (never in Markdown source, which is
// typed as it is), with the entry the arrow keys move to. A "/" whose menu
// was dismissed with Escape stays closed. Running an entry deletes the "/"
// and its filter, then runs the entry's action.
import { useCallback, useRef, useState } from "preact/hooks";
import { deleteBefore, inMarkdownSource } from "./editorActions";
import { filterSlashEntries, slashQuery, type EditorAction, type SlashEntry } from "./editorLogic";

interface SlashState {
  filter: string;
  highlighted: number;
  node: Text;
  start: number;
  end: number;
}

const slashRunDelayMs = 20;

export interface SlashMenu {
  /** A "/" is being typed: the menu shows when an entry matches its filter. */
  open: boolean;
  /** The entries matching the filter; none while closed. */
  entries: SlashEntry[];
  /** The entry Enter runs. */
  highlighted: number;
  /** Opens, moves or closes the menu for the caret of `selection`, which is in the region. */
  follow: (selection: Selection) => void;
  close: () => void;
  highlight: (index: number) => void;
  run: (entry: SlashEntry) => void;
  /** Takes the menu's keys while it lists entries; answers whether it took `event`. */
  onKeyDown: (event: KeyboardEvent) => boolean;
}

/** `act` runs an entry's action on the region. */
export function useSlashMenu(act: (action: EditorAction) => void): SlashMenu {
  const [slash, setSlash] = useState<SlashState | null>(null);
  const dismissed = useRef<{ node: Node; offset: number } | null>(null);

  const follow = useCallback((selection: Selection) => {
    const node = selection.anchorNode;
    if (selection.isCollapsed && node instanceof Text && !inMarkdownSource(node)) {
      const query = slashQuery(node.data.slice(0, selection.anchorOffset));
      const wasDismissed =
        query && dismissed.current?.node === node && dismissed.current.offset === query.slashOffset;
      if (query && !wasDismissed) {
        const end = selection.anchorOffset;
        setSlash((previous) => ({
          filter: query.filter,
          highlighted: previous && previous.filter === query.filter ? previous.highlighted : 0,
          node,
          start: query.slashOffset,
          end,
        }));
        return;
      }
    }
    setSlash(null);
  }, []);

  const close = useCallback(() => setSlash(null), []);

  const run = useCallback(
    (entry: SlashEntry) => {
      if (slash && slash.node.isConnected) {
        deleteBefore(slash.node, slash.start, Math.min(slash.end, slash.node.length));
      }
      setSlash(null);
      dismissed.current = null;
      setTimeout(() => act(entry.action), slashRunDelayMs);
    },
    [slash, act],
  );

  const entries = slash ? filterSlashEntries(slash.filter) : [];

  const onKeyDown = (event: KeyboardEvent): boolean => {
    if (!slash || entries.length === 0) return false;
    const count = entries.length;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : count - 1;
      setSlash({ ...slash, highlighted: (slash.highlighted + step) % count });
      return true;
    }
    if (event.key === "Enter" || event.key === "Tab") {
      event.preventDefault();
      run(entries[Math.min(slash.highlighted, count - 1)]);
      return true;
    }
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      dismissed.current = { node: slash.node, offset: slash.start };
      setSlash(null);
      return true;
    }
    return false;
  };

  return {
    open: slash !== null,
    entries,
    highlighted: slash ? Math.min(slash.highlighted, entries.length - 1) : 0,
    follow,
    close,
    highlight: (index) => slash && setSlash({ ...slash, highlighted: index }),
    run,
    onKeyDown,
  };
}
