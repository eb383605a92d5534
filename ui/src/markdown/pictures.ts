// The pictures a note shows: files inside the notes folder, named by a path
// relative to it (as the note's Markdown says ![](attachments/x.png)). Such
// a path is held to what cannot leave the folder before the editor asks for
// it: no address of another kind (no scheme, nothing absolute, no query),
// no "..", no separator or drive mark hidden in an escape. The core, which
// serves the file, holds it to the same rules and more (no links, a size
// like a note's, an image's own bytes).

/** Deeper than any folder of pictures a note keeps. */
const mostSegments = 8;

/**
 * The core's path of the picture `url` names ("/media/notes/<segments>",
 * each percent-encoded), or null when `url` is no path inside the notes
 * folder.
 */
export function notePicturePath(url: string): string | null {
  if (url === "" || /^[a-z][a-z0-9+.-]*:/i.test(url) || /^[/\\]/.test(url) || /[\\?#]/.test(url)) return null;
  const segments: string[] = [];
  for (const segment of url.split("/")) {
    let decoded: string;
    try {
      decoded = decodeURIComponent(segment);
    } catch {
      return null;
    }
    // "./picture.png" is the folder's own picture.png.
    if (decoded === "." && segments.length === 0) continue;
    if (decoded === "" || decoded === "." || decoded === ".." || /[\u0000-\u001f\u007f/\\:]/.test(decoded)) {
      return null;
    }
    segments.push(encodeURIComponent(decoded));
  }
  if (segments.length === 0 || segments.length > mostSegments) return null;
  return `/media/notes/${segments.join("/")}`;
}

/** The Markdown of a picture at `path`: in angle brackets when the path holds what would end it. */
export function pictureMarkdown(path: string): string {
  return /[\s()<>]/.test(path) ? `![](<${path.replace(/[<>]/g, encodeURIComponent)}>)` : `![](${path})`;
}
