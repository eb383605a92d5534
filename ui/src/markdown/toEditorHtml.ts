// One block of a note's syntax tree as the editor's HTML: the rich form of
// the blocks the editor shows as formatted text (paragraph, heading 1 to 3,
// divider, fenced code, a quote of one paragraph, a flat list, a check
// list), or null for every other block, which the editor shows as its
// Markdown source. Text is escaped; only safe addresses become links. Text
// shows as it was written, escapes and character references included, and
// inline Markdown the editor has no form for (HTML, references, math, unsafe
// or titled links) shows as its literal text: an edit of the block writes
// both back as they came. A picture shows as itself when its file lies in
// the notes folder (./pictures.ts), else as a placeholder; neither can be
// edited, and both are written back as the Markdown they came from.
import type { Image, List, ListItem, Paragraph, PhrasingContent, RootContent } from "mdast";
import { mediaUrl } from "../bridge";
import { codeInfoAttribute, hardBreakAttribute, markdownSourceAttribute, sourceBlockClass } from "./fromEditorHtml";
import { escapeAttribute, escapeHtml, isSafeLinkAddress } from "./html";
import { notePicturePath, pictureMarkdown } from "./pictures";

const lineBreak = "<br>";
const orBreak = (html: string) => (html === "" ? lineBreak : html);
const withBreaks = (html: string) => html.replace(/\r\n|\r|\n/g, lineBreak);

/** The text `node` was written as, in the parsed text. */
function sourceOf(node: { position?: { start: { offset?: number }; end: { offset?: number } } }, text: string): string {
  return text.slice(node.position?.start.offset ?? 0, node.position?.end.offset ?? 0);
}

const linkAttributes = 'target="_blank" rel="noopener noreferrer"';

/**
 * Where inline content reads its text: the parsed note, and what starts a
 * continuation line of its block before the text (a quote's ">", a list
 * item's indentation), which is the block's and not the text's.
 */
interface Context {
  text: string;
  linePrefix: RegExp;
}

const topLevel = (text: string): Context => ({ text, linePrefix: /^[ \t]*/ });
const inQuote = (text: string): Context => ({ text, linePrefix: /^[ \t]*(?:>[ \t]?)?/ });

/**
 * Text as it was written, backslash escapes and character references
 * included: they show as typed and are written back as typed, so an edit
 * elsewhere in the block never rewrites them.
 */
function writtenText(node: PhrasingContent, context: Context): string {
  return sourceOf(node, context.text)
    .split(/\r\n|\r|\n/)
    .map((line, index) => (index === 0 ? line : line.replace(context.linePrefix, "")))
    .join("\n");
}

/** The class of a picture the editor shows, and of the placeholder of one it does not. */
export const pictureClass = "note-picture";
export const picturePlaceholderClass = "note-picture-placeholder";

/**
 * A picture of the notes folder as the editor shows it, standing for
 * `source`, its Markdown; null when `url` leads outside the folder.
 */
export function pictureHtml(url: string, alt: string, source: string): string | null {
  const path = notePicturePath(url);
  if (path === null) return null;
  return (
    `<img class="${pictureClass}" src="${escapeAttribute(mediaUrl(path))}" alt="${escapeAttribute(alt)}" ` +
    `${markdownSourceAttribute}="${escapeAttribute(source)}" contenteditable="false" draggable="false">`
  );
}

/** The placeholder of a picture the editor does not show, standing for its Markdown. */
export function picturePlaceholderHtml(label: string, source: string): string {
  return (
    `<span class="${picturePlaceholderClass}" ${markdownSourceAttribute}="${escapeAttribute(source)}" ` +
    `contenteditable="false" title="A picture from outside the notes folder: not shown">` +
    `${escapeHtml(label)}</span>`
  );
}

/** A picture just saved beside the notes, at `path`, as the editor shows it. */
export function newPictureHtml(path: string): string {
  const source = pictureMarkdown(path);
  return pictureHtml(path, "", source) ?? picturePlaceholderHtml(path, source);
}

function imageHtml(node: Image, context: Context): string {
  const source = writtenText(node, context);
  return (
    pictureHtml(node.url, node.alt ?? "", source) ?? picturePlaceholderHtml(node.alt || node.url, source)
  );
}

function inlineHtml(nodes: PhrasingContent[], context: Context): string {
  return nodes.map((node) => phrasingHtml(node, context)).join("");
}

function phrasingHtml(node: PhrasingContent, context: Context): string {
  switch (node.type) {
    case "text":
      return withBreaks(escapeHtml(writtenText(node, context)));
    case "emphasis":
      return `<em>${inlineHtml(node.children, context)}</em>`;
    case "strong":
      return `<strong>${inlineHtml(node.children, context)}</strong>`;
    case "delete":
      return `<s>${inlineHtml(node.children, context)}</s>`;
    case "inlineCode":
      return `<code>${escapeHtml(node.value)}</code>`;
    case "break":
      return `<br ${hardBreakAttribute}="${sourceOf(node, context.text).startsWith("\\") ? "backslash" : "spaces"}">`;
    case "image":
      return imageHtml(node, context);
    case "link":
      if (isSafeLinkAddress(node.url) && !node.title) {
        return `<a href="${escapeAttribute(node.url)}" ${linkAttributes}>${inlineHtml(node.children, context)}</a>`;
      }
      return withBreaks(escapeHtml(writtenText(node, context)));
    default:
      return withBreaks(escapeHtml(writtenText(node, context)));
  }
}

function paragraphHtml(paragraph: Paragraph, context: Context): string {
  return orBreak(inlineHtml(paragraph.children, context));
}

function listItemText(item: ListItem, context: Context): string | null {
  if (item.children.length === 0) return lineBreak;
  const [only] = item.children;
  if (item.children.length !== 1 || only.type !== "paragraph") return null;
  return paragraphHtml(only, context);
}

/** A check list item: checkbox and text; `html` is its inline HTML. */
function checkItemHtml(html: string, done: boolean): string {
  return (
    `<li class="task-list-item" data-checked="${done}">` +
    `<input type="checkbox" contenteditable="false"${done ? " checked" : ""}>` +
    `<span class="task-content">${orBreak(html)}</span></li>`
  );
}

/** A check list of one unchecked item holding the given inline HTML. */
export function checkListHtml(innerHtml: string): string {
  return `<ul class="task-list">${checkItemHtml(innerHtml, false)}</ul>`;
}

/**
 * Whether a list item is a check item, and done: the dialect's task items,
 * and items holding only a box ("- [ ]"), which the dialect reads as text
 * but is how an empty check item is written.
 */
function checkState(item: ListItem): boolean | null {
  if (typeof item.checked === "boolean") return item.checked;
  const [only] = item.children;
  if (item.children.length !== 1 || only.type !== "paragraph" || only.children.length !== 1) return null;
  const [text] = only.children;
  const box = text.type === "text" ? /^\[([ xX])\]$/.exec(text.value) : null;
  return box ? box[1] !== " " : null;
}

function listHtml(list: List, text: string): string | null {
  if (list.spread || (list.ordered && (list.start ?? 1) !== 1)) return null;
  const checks = list.children.map(checkState);
  const check = checks.every((checked) => checked !== null);
  if (!check && checks.some((checked) => checked !== null)) return null;
  if (check && list.ordered) return null;
  const items: string[] = [];
  list.children.forEach((item, index) => {
    const boxOnly = check && typeof item.checked !== "boolean";
    const html = boxOnly ? lineBreak : listItemText(item, topLevel(text));
    if (html === null || item.spread) items.push("");
    else items.push(check ? checkItemHtml(html, checks[index] === true) : `<li>${html}</li>`);
  });
  if (items.includes("")) return null;
  if (check) return `<ul class="task-list">${items.join("")}</ul>`;
  return list.ordered ? `<ol>${items.join("")}</ol>` : `<ul>${items.join("")}</ul>`;
}

/** The info string of a fenced code block as written, or null for indented code. */
function fenceInfo(source: string): string | null {
  const fence = /^[ \t]*(?:`{3,}|~{3,})(.*)/.exec(source);
  return fence ? fence[1].trim() : null;
}

/**
 * The rich HTML of a top-level block, or null when the editor cannot show
 * it as formatted text. `source` is the block's text and `text` the whole
 * parsed note, where the node's offsets point.
 */
export function richBlockHtml(node: RootContent, source: string, text: string): string | null {
  switch (node.type) {
    case "paragraph":
      return `<p>${paragraphHtml(node, topLevel(text))}</p>`;
    case "heading": {
      // Setext headings and levels 4 to 6 have no form of their own here.
      if (node.depth > 3 || !source.trimStart().startsWith("#")) return null;
      return `<h${node.depth}>${orBreak(inlineHtml(node.children, topLevel(text)))}</h${node.depth}>`;
    }
    case "thematicBreak":
      return "<hr>";
    case "code": {
      const info = fenceInfo(source);
      if (info === null) return null;
      const code = node.value.replace(/\r\n?/g, "\n");
      const attribute = info === "" ? "" : ` ${codeInfoAttribute}="${escapeAttribute(info)}"`;
      return `<pre${attribute}><code>${code === "" ? lineBreak : escapeHtml(code)}</code></pre>`;
    }
    case "blockquote": {
      const [only] = node.children;
      if (node.children.length !== 1 || only.type !== "paragraph") return null;
      return `<blockquote><p>${paragraphHtml(only, inQuote(text))}</p></blockquote>`;
    }
    case "list":
      return listHtml(node, text);
    default:
      return null;
  }
}

/** A block shown as its Markdown source, in a monospace block of its own. */
export function sourceBlockHtml(source: string): string {
  return `<pre class="${sourceBlockClass}">${escapeHtml(source.replace(/\r\n?/g, "\n"))}</pre>`;
}
