// The clipboard history workspace of the main window: an overview of the
// history by category and a searchable detail list of one category. Its state
// is made fresh each time the workspace is shown.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { ClipboardHistory, type ClipboardItem } from "../../models/clipboard";
import { SkippedCaptures } from "../../models/skippedCaptures";
import { CaptureStatus } from "../clipboard/CaptureStatus";
import { HistoryDetail } from "../clipboard/HistoryDetail";
import { HistoryOverview } from "../clipboard/HistoryOverview";
import { ImageViewer } from "../clipboard/ImageViewer";
import { clampIndex, filterItems, wrapIndex, type ClipboardFilter } from "../clipboard/clipboardText";
import { useNow } from "../clipboard/useNow";
import "../clipboard/clipboard.css";

/** How long the copied mark stays on an entry after a successful copy. */
const copiedMarkMs = 1500;

function isTextField(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLTextAreaElement) return true;
  if (element instanceof HTMLInputElement) return element.type !== "checkbox" && element.type !== "radio";
  return (element as HTMLElement).isContentEditable === true;
}

/** Keys that an open menu or dialog of the window answers first. */
function overlayOpen(): boolean {
  return document.querySelector("[role='menu'], [role='dialog']") !== null;
}

interface Props {
  /** Takes an image item's picture to the notes, to go into the open note. */
  onInsertIntoNote?: (item: ClipboardItem) => void;
}

export function HistoryWorkspace({ onInsertIntoNote }: Props) {
  const history = useMemo(() => new ClipboardHistory(), []);
  const items = history.items.value;
  const skipped = useMemo(() => new SkippedCaptures(), []);
  const [mode, setMode] = useState<"overview" | "detail">("overview");
  const [filter, setFilter] = useState<ClipboardFilter>("All");
  const [search, setSearch] = useState("");
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [highlight, setHighlight] = useState(0);
  const [viewing, setViewing] = useState<ClipboardItem | null>(null);
  const closeViewer = useCallback(() => setViewing(null), []);
  const now = useNow();
  const copiedTimer = useRef<number | undefined>(undefined);

  const visible = useMemo(() => filterItems(items, filter, search), [items, filter, search]);

  useEffect(() => history.connect(), [history]);
  useEffect(() => skipped.connect(), [skipped]);
  useEffect(() => () => window.clearTimeout(copiedTimer.current), []);

  const openCategory = (category: ClipboardFilter) => {
    setFilter(category);
    setSearch("");
    setHighlight(0);
    setMode("detail");
  };

  const back = () => {
    setMode("overview");
    setSearch("");
  };

  const copy = (item: ClipboardItem) => {
    setCopiedId(item.id);
    window.clearTimeout(copiedTimer.current);
    history.copy(item, false).then(
      () => {
        copiedTimer.current = window.setTimeout(
          () => setCopiedId((current) => (current === item.id ? null : current)),
          copiedMarkMs,
        );
      },
      (error) => console.error("Failed to copy to clipboard:", error),
    );
  };

  const remove = (item: ClipboardItem) => {
    history.remove(item.id).catch((error) => console.error("Failed to delete clipboard item:", error));
  };

  const clearArchive = () => {
    if (!window.confirm("Clear all local clipboard history? This cannot be undone.")) return;
    history.clear().catch((error) => console.error("Failed to clear clipboard history:", error));
  };

  // Read by the key handler, which is installed once per detail view.
  const latest = useRef({ visible, highlight, search });
  latest.current = { visible, highlight, search };

  // Listening from the commit, not after the next frame: a key pressed as
  // soon as the workspace shows is not lost.
  useLayoutEffect(() => {
    if (mode !== "detail") return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing || overlayOpen()) return;
      const { visible: list, highlight: at, search: text } = latest.current;
      const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
      if (event.key === "Escape") {
        event.preventDefault();
        if (text) setSearch("");
        else back();
        return;
      }
      if (!plain || list.length === 0) return;
      if (event.key === "ArrowRight" || event.key === "ArrowDown") {
        event.preventDefault();
        setHighlight(wrapIndex(clampIndex(at, list.length), 1, list.length));
      } else if (event.key === "ArrowLeft" || event.key === "ArrowUp") {
        event.preventDefault();
        setHighlight(wrapIndex(clampIndex(at, list.length), -1, list.length));
      } else if (event.key === "Enter" && !event.shiftKey) {
        // A focused button or field keeps Enter for itself.
        const focused = document.activeElement;
        if (isTextField(focused) || focused instanceof HTMLButtonElement) return;
        event.preventDefault();
        copy(list[clampIndex(at, list.length)]);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [mode]);

  return (
    <div class="history-workspace">
      <CaptureStatus class="history-status" sensitiveSkipped={skipped.sensitive.value} />
      {mode === "detail" && <h1 class="visually-hidden">Clipboard History</h1>}
      <div class="history-mode">
        {mode === "overview" ? (
          <HistoryOverview items={items} now={now} onOpen={openCategory} onClear={clearArchive} />
        ) : (
          <HistoryDetail
            filter={filter}
            items={visible}
            search={search}
            highlight={highlight}
            copiedId={copiedId}
            now={now}
            onSearch={(text) => {
              setSearch(text);
              setHighlight(0);
            }}
            onHighlight={setHighlight}
            onBack={back}
            onCopy={copy}
            onDelete={remove}
            onView={setViewing}
            onInsertIntoNote={(item) => onInsertIntoNote?.(item)}
          />
        )}
      </div>
      {viewing && <ImageViewer item={viewing} onClose={closeViewer} />}
    </div>
  );
}
