// Pictures on their way into a note. A picture the person chose elsewhere
// ("Insert into note" on a clipboard history image) waits here while the
// main window goes to the notes; the editor of the note that opens there
// takes it. A picture pasted or dropped into the editor is saved beside the
// notes first; either way the core answers the path the note's Markdown
// names it by.
import { signal } from "@preact/signals";
import { invoke } from "../bridge";
import type { NotePicture } from "../bridge/commands";

export type { NotePicture } from "../bridge/commands";

/** The clipboard history item whose picture the next open note takes. */
export const pendingPicture = signal<string | null>(null);

/** The bytes of a picture file (dropped or pasted) in base64, as the core takes them. */
export async function base64Of(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = "";
  // In slices: one call per byte would be slow, one call for all too deep.
  const slice = 0x8000;
  for (let at = 0; at < bytes.length; at += slice) {
    binary += String.fromCharCode(...bytes.subarray(at, at + slice));
  }
  return btoa(binary);
}

/** Saves a picture file beside the notes, as the note's; answers its path. */
export async function attachFile(noteId: string, file: Blob): Promise<NotePicture> {
  return invoke("attach_note_image", { noteId, data: await base64Of(file) });
}

/** The system clipboard's picture saved for the note; null when it holds none. */
export function attachFromClipboard(noteId: string): Promise<NotePicture | null> {
  return invoke("paste_image_into_note", { noteId });
}

/** A clipboard history item's picture saved for the note. */
export function attachHistoryItem(noteId: string, itemId: string): Promise<NotePicture> {
  return invoke("attach_clipboard_image_to_note", { noteId, itemId });
}
