// Test support, shared by the unit and the end-to-end suites: what "an edit
// changes only what it touches" means for a note opened, typed in at its
// end and saved. Renders with a full CommonMark + GitHub renderer (with
// footnotes and bare links, which the editor's parser reads as plain text)
// to compare what readers of the file will see.
import { micromark } from "micromark";
import { frontmatter, frontmatterHtml } from "micromark-extension-frontmatter";
import { gfm, gfmHtml } from "micromark-extension-gfm";
import { math, mathHtml } from "micromark-extension-math";
import { splitBlocks } from "./blocks";

/** The HTML a CommonMark + GitHub reader shows for a note. */
export function renderNote(markdown: string): string {
  return micromark(markdown, {
    allowDangerousHtml: true,
    extensions: [frontmatter(["yaml", "toml"]), gfm(), math()],
    htmlExtensions: [frontmatterHtml(["yaml", "toml"]), gfmHtml(), mathHtml()],
  });
}

const tidy = (html: string) => html.replace(/>\s+</g, "><").trim();

function words(text: string): Map<string, number> {
  const counts = new Map<string, number>();
  // A check mark written "X" comes back as "x": no word is lost by case.
  for (const word of text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []) counts.set(word, (counts.get(word) ?? 0) + 1);
  return counts;
}

/** Words of `original` that `saved` holds fewer times. */
export function lostWords(original: string, saved: string): string[] {
  const kept = words(saved);
  return [...words(original)].filter(([word, count]) => (kept.get(word) ?? 0) < count).map(([word]) => word);
}

/** `html` without one copy of the typed text, in each way a renderer may show it. */
function withoutTyped(html: string, typed: string): string[] {
  const word = typed.trim();
  const variants: string[] = [];
  const cut = (piece: string) => {
    const at = html.lastIndexOf(piece);
    if (at >= 0) variants.push(html.slice(0, at) + html.slice(at + piece.length));
  };
  cut(typed);
  cut(`<p>${word}</p>`);
  cut(word);
  return variants.length > 0 ? variants : [html];
}

/**
 * What is wrong with `saved` as the note `original` after `typed` was typed
 * at its end: an empty list when every block but one is byte for byte as it
 * was, and that one is either its source with the typed text after it or a
 * block that renders as before apart from the typed text, with no word of
 * the original missing.
 */
export function editProblems(original: string, saved: string, typed: string): string[] {
  const problems: string[] = [];
  const lost = lostWords(original, saved);
  if (lost.length > 0) problems.push(`words lost: ${lost.join(" ")}`);
  const { blocks } = splitBlocks(original);
  // Which block holds the edit: the one whose text alone differs.
  const spans = blocks.map((block) => [block.start, block.end]);
  const lastEnd = blocks.length > 0 ? blocks[blocks.length - 1].end : 0;
  spans.push([lastEnd, lastEnd]);
  const edited = spans.findIndex(
    ([start, end]) =>
      saved.length >= start + (original.length - end) &&
      saved.startsWith(original.slice(0, start)) &&
      saved.endsWith(original.slice(end)),
  );
  if (edited < 0) {
    problems.push("more than one block changed");
    return problems;
  }
  const [start, end] = spans[edited];
  const written = saved.slice(start, saved.length - (original.length - end));
  if (edited < blocks.length && written === blocks[edited].source + typed) return problems;
  const expected = tidy(renderNote(original));
  const shown = withoutTyped(renderNote(saved), typed).map(tidy);
  if (!shown.includes(expected)) {
    problems.push(`renders otherwise:\n  was   ${expected}\n  now   ${shown[0]}\n  block ${JSON.stringify(written)}`);
  }
  return problems;
}

/**
 * Types `typed` at the end of the editor's region as the editing surface
 * does: into the last text of the last block, into its empty line, or after
 * a block that holds no text (a divider) as a new line of text.
 */
export function typeAtEnd(region: HTMLElement, typed: string): void {
  const blocks = Array.from(region.childNodes).filter(
    (node) => !(node.nodeType === Node.TEXT_NODE && (node.nodeValue ?? "").trim() === ""),
  );
  const last = blocks[blocks.length - 1];
  if (!(last instanceof Element) || !typeAtEndOf(last, typed)) region.append(typed.replace(/^ /, "\u00a0"));
}

/** Types `typed` at the end of one block; false when the block holds no text to type after. */
export function typeAtEndOf(block: Element, typed: string): boolean {
  const walker = block.ownerDocument.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  let text: Text | null = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if ((node.nodeValue ?? "") !== "") text = node as Text;
  }
  if (text) {
    text.appendData(typed);
    return true;
  }
  const placeholder = Array.from(block.querySelectorAll("br")).pop();
  if (!placeholder) return false;
  placeholder.replaceWith(typed.replace(/^ /, "\u00a0"));
  return true;
}
