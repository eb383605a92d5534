// Pictures in the note editor: which pasted or dropped files are pictures a
// note takes, putting a saved picture where the caret (or the drop) was, and
// a picture that cannot be shown turned into its placeholder. The picture's
// file is saved by the core first (models/notePictures.ts); only then does
// its Markdown go into the note.
import { markdownSourceAttribute } from "../../markdown/fromEditorHtml";
import { newPictureHtml, pictureClass, picturePlaceholderHtml } from "../../markdown/toEditorHtml";

/** The file types a note's pictures come in (never SVG, which can carry script). */
const pictureTypes = new Set(["image/png", "image/jpeg", "image/gif", "image/bmp", "image/webp", "image/tiff"]);

/** The picture files among what was pasted or dropped. */
export function pictureFiles(data: DataTransfer | null): File[] {
  if (!data) return [];
  return Array.from(data.files ?? []).filter((file) => pictureTypes.has(file.type.toLowerCase()));
}

/** Whether what is pasted holds no text at all (an image copied elsewhere, for one). */
export function holdsNoText(data: DataTransfer | null): boolean {
  if (!data) return false;
  const types = Array.from(data.types ?? []);
  return !types.includes("text/plain") && !types.includes("text/html") && !types.includes("text/uri-list");
}

/** Where the caret is in `region`, to put a picture there once it is saved. */
export function caretIn(region: HTMLElement): Range | null {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  return region.contains(range.startContainer) ? range.cloneRange() : null;
}

/** Where a drop at a point of the window lands, as a caret. */
export function caretAtPoint(region: HTMLElement, x: number, y: number): Range | null {
  const range = document.caretRangeFromPoint?.(x, y) ?? null;
  return range && region.contains(range.startContainer) ? range : null;
}

/**
 * Puts the picture saved at `path` where `at` is (replacing what it
 * selects), or in a paragraph of its own at the end when the caret is
 * elsewhere.
 */
export function insertPicture(region: HTMLElement, path: string, at: Range | null): void {
  const html = newPictureHtml(path);
  if (!at || !region.contains(at.startContainer)) {
    const paragraph = document.createElement("p");
    paragraph.innerHTML = html;
    region.appendChild(paragraph);
    return;
  }
  region.focus({ preventScroll: true });
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(at);
  // Through the editing commands, so Undo takes it away again.
  document.execCommand("insertHTML", false, html);
}

/** A picture the core would not serve (missing, too large, no image) shows as its placeholder. */
export function placeholderForFailedPicture(event: Event): boolean {
  const picture = event.target;
  if (!(picture instanceof HTMLImageElement) || !picture.classList.contains(pictureClass)) return false;
  const source = picture.getAttribute(markdownSourceAttribute) ?? "";
  const holder = document.createElement("span");
  holder.innerHTML = picturePlaceholderHtml(picture.alt || source, source);
  const placeholder = holder.firstElementChild!;
  placeholder.setAttribute("title", "This picture cannot be shown");
  picture.replaceWith(placeholder);
  return true;
}
