// A window's copy of the clipboard history: fetched when connected (and again
// when the event stream connects, which may have missed captures), then kept
// current by captures, by the text recognised in images, by the items the
// core drops itself (limits, secrets found in an image) and by this window's
// own deletions and clearing. Each view decides how to report a failed
// command, so actions reject.
import { signal } from "@preact/signals";
import { invoke, listenOrLog, mediaUrl, onConnected } from "../bridge";

/** The picture of an image item, kept by the core as a PNG. */
export interface ClipboardImage {
  /** "<hash>.png" in the core's images folder. */
  file: string;
  width: number;
  height: number;
  bytes: number;
  thumbnailBytes: number;
  /** The text recognised in it; null until recognition has run (or where it cannot). */
  recognizedText: string | null;
}

export interface ClipboardItem {
  id: string;
  /** The text copied; for an image, the caption copied with it (often empty). */
  content: string;
  /** "Prompts", "Commands", "Links", "Emails", "Text", "Images", or any text set by hand. */
  category: string;
  /** Milliseconds since the epoch. */
  createdAt: number;
  /** One line for lists; an image's is its size and caption ("1920 × 1080 PNG"). */
  preview?: string;
  image?: ClipboardImage | null;
}

/** The address of an image item's thumbnail or full picture; null for a text item. */
export function imageAddress(item: ClipboardItem, size: "thumbnail" | "full"): string | null {
  const file = item.image?.file;
  if (!file || !/^[0-9a-f]{64}\.png$/.test(file)) return null;
  const name = size === "full" ? file : `${file.slice(0, 64)}.thumbnail.png`;
  return mediaUrl(`/media/clipboard/${name}`);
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
    const releaseCaptured = listenOrLog<unknown>("clipboard:captured", (payload) => {
      if (!isClipboardItem(payload)) return;
      for (const early of waiting) early.push(payload);
      this.items.value = mergeCaptured(this.items.value, payload);
    });
    // An image's text, recognised after its capture: the item keeps its place.
    const releaseRecognized = listenOrLog<unknown>("clipboard:recognized", (payload) => {
      if (!isClipboardItem(payload)) return;
      this.items.value = this.items.value.map((item) => (item.id === payload.id ? payload : item));
    });
    const releaseRemoved = listenOrLog<unknown>("clipboard:removed", (payload) => {
      const ids = (payload as { ids?: unknown } | null)?.ids;
      if (!Array.isArray(ids)) return;
      const gone = new Set(ids);
      this.items.value = this.items.value.filter((item) => !gone.has(item.id));
    });
    const release = () => {
      releaseCaptured();
      releaseRecognized();
      releaseRemoved();
    };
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

  /** Puts the item's full text, or its picture, on the system clipboard. */
  copy(item: ClipboardItem, closePanel: boolean): Promise<unknown> {
    if (item.image) return invoke("copy_clipboard_image", { id: item.id, closePanel });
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
