// A window's copy of the clipboard history: fetched when connected (and again
// when the event stream connects, which may have missed captures), then kept
// current by captures and by this window's own deletions and clearing.
// Each view decides how to report a failed command, so actions reject.
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";

export interface ClipboardItem {
  id: string;
  content: string;
  /** "Prompts", "Commands", "Links", "Emails", "Text", or any text set by hand. */
  category: string;
  /** Milliseconds since the epoch. */
  createdAt: number;
}

export function isClipboardItem(value: unknown): value is ClipboardItem {
  if (!value || typeof value !== "object") return false;
  const item = value as ClipboardItem;
  return typeof item.id === "string" && typeof item.content === "string";
}

/** A capture goes first; an older entry with the same id gives way. */
export function mergeCaptured(items: readonly ClipboardItem[], captured: ClipboardItem): ClipboardItem[] {
  return [captured, ...items.filter((item) => item.id !== captured.id)];
}

export class ClipboardHistory {
  readonly items = signal<ClipboardItem[]>([]);

  /** Fetches the whole history, follows captures and fetches again on each connection; returns release. */
  connect(): () => void {
    // Captures that arrive while a fetch is on its way may be missing from its answer.
    const waiting = new Set<ClipboardItem[]>();
    const release = listenOrLog<unknown>("clipboard:captured", (payload) => {
      if (!isClipboardItem(payload)) return;
      for (const early of waiting) early.push(payload);
      this.items.value = mergeCaptured(this.items.value, payload);
    });
    const load = () => {
      const early: ClipboardItem[] = [];
      waiting.add(early);
      invoke("get_clipboard_history", { query: null, category: null }).then(
        (answer) => {
          if (!Array.isArray(answer)) return;
          let items = answer.filter(isClipboardItem);
          for (const captured of early) {
            if (!items.some((item) => item.id === captured.id)) items = mergeCaptured(items, captured);
          }
          this.items.value = items;
        },
        (error) => console.error("Failed to load clipboard history:", error),
      ).finally(() => waiting.delete(early));
    };
    load();
    const releaseConnected = onConnected(load);
    return () => {
      release();
      releaseConnected();
    };
  }

  /** Puts the item's full text on the system clipboard. */
  copy(item: ClipboardItem, closePanel: boolean): Promise<unknown> {
    return invoke("copy_to_clipboard", { content: item.content, closePanel });
  }

  /** Deletes the item in the core, then drops it from this list. */
  async remove(id: string): Promise<void> {
    await invoke("delete_clipboard_item", { id });
    this.items.value = this.items.value.filter((item) => item.id !== id);
  }

  /** Clears the whole history in the core, then empties this list. */
  async clear(): Promise<void> {
    await invoke("clear_clipboard_history");
    this.items.value = [];
  }
}
