// A note opened in the editor and saved from it. Opening splits the note
// into its top-level blocks, each with its exact source, and gives each
// block's element the index of its block; saving writes the source of every
// block whose content the person did not change, with the text that stood
// between such blocks, and converts only what changed. So a note written by
// another program goes back to disk as it came, apart from what was edited.
//
// A block opens as formatted text only when the editor can show it
// faithfully: its conversion back must say in Markdown what its source
// says. Every other block opens as its Markdown source and is saved as the
// text it holds.
import type { RootContent } from "mdast";
import { splitBlocks } from "./blocks";
import {
  blockToMarkdown,
  forEachBlock,
  inlineNodesToMarkdown,
  isSourceBlock,
  sourceBlockText,
  tagOf,
  type ListMarks,
} from "./fromEditorHtml";
import { parseMarkdown } from "./parse";
import { sameTree } from "./sameTree";
import { richBlockHtml, sourceBlockHtml } from "./toEditorHtml";

/** The attribute that ties a top-level element to the block it was opened from. */
export const blockAttribute = "data-block";

export interface OpenedBlock {
  /** The block's exact text in the note. */
  source: string;
  /** What the block's element said when it was opened, as the save reads it. */
  opened: string;
  /** The element's kind when opened (tag, and whether a check list or source). */
  shape: string;
  /** For a list, whether bulleted or numbered. */
  list: ListFamily | null;
}

/** What a save needs to know of the note as it was opened. */
export interface OpenedNote {
  blocks: OpenedBlock[];
  /** gaps[i] stands before blocks[i]; the last one after the last block. */
  gaps: string[];
  lineEnding: string;
}

export interface OpenedDocument {
  html: string;
  note: OpenedNote;
}

const emptyDocument = "<p><br></p>";

function shapeOf(element: Element): string {
  const tag = tagOf(element);
  if (tag === "ul" && element.classList.contains("task-list")) return "ul.task-list";
  if (isSourceBlock(element)) return "pre.source";
  return tag;
}

/** What the save reads from a block element, trimmed as it is written. */
function readBlock(element: Element, marks?: ListMarks): string {
  return isSourceBlock(element) ? sourceBlockText(element) : blockToMarkdown(element, marks).trim();
}

interface Check {
  converted: string;
  node: RootContent;
}

// Stands between conversions parsed together: a one-line HTML block ends
// whatever block comes before it and starts none that goes on after it.
const divider = "<!---->";

/**
 * Whether the editor's conversion of each block says what the block's
 * source says. Reference definitions elsewhere in the note give links their
 * meaning, so they go along. All conversions are parsed as one text,
 * divided so that none can run into the next; should one run on all the
 * same, each is parsed alone.
 */
function convertFaithfully(checks: Check[], definitions: string[]): boolean[] {
  if (checks.length === 0) return [];
  const parts = checks.flatMap((check, index) => (index === 0 ? [check.converted] : [divider, check.converted]));
  const nodes = parseMarkdown([...parts, ...definitions].join("\n\n")).children;
  const divided =
    nodes.length === parts.length + definitions.length &&
    nodes.every(
      (node, index) => index >= parts.length || index % 2 === 0 || (node.type === "html" && node.value === divider),
    );
  if (divided) return checks.map((check, index) => sameTree(nodes[2 * index], check.node));
  return checks.map((check) => {
    const alone = parseMarkdown([check.converted, ...definitions].join("\n\n")).children;
    return alone.length === 1 + definitions.length && sameTree(alone[0], check.node);
  });
}

function open(markdown: string | null | undefined, tie: "tie" | "untied"): OpenedDocument {
  const text = markdown ?? "";
  if (text.trim() === "") return { html: emptyDocument, note: { blocks: [], gaps: [text], lineEnding: "\n" } };
  const split = splitBlocks(text);
  const definitions = split.blocks
    .filter((block) => block.node?.type === "definition" || block.node?.type === "footnoteDefinition")
    .map((block) => block.source);
  const scratch = document.createElement("div");
  const shown = (html: string) => {
    scratch.innerHTML = html;
    const element = scratch.firstElementChild!;
    return { html, opened: readBlock(element), shape: shapeOf(element) };
  };
  // Each block's rich form, where it has one, and what it converts back to.
  const rich = split.blocks.map((block) => {
    const html = block.node ? richBlockHtml(block.node, block.source, split.parsedText) : null;
    return html === null ? null : shown(html);
  });
  const checked: number[] = [];
  const checks: Check[] = [];
  rich.forEach((form, index) => {
    const block = split.blocks[index];
    // A conversion that gives the source back says what it says.
    if (form && form.opened !== block.source.replace(/\r\n?/g, "\n")) {
      checked.push(index);
      checks.push({ converted: form.opened, node: block.node! });
    }
  });
  const faithful = convertFaithfully(checks, definitions);
  checked.forEach((index, at) => {
    if (!faithful[at]) rich[index] = null;
  });

  const blocks: OpenedBlock[] = [];
  const parts: string[] = [];
  split.blocks.forEach((block, index) => {
    const form = rich[index] ?? shown(sourceBlockHtml(block.source));
    const list = block.node?.type === "list" ? (block.node.ordered ? "ol" : "ul") : null;
    blocks.push({ source: block.source, opened: form.opened, shape: form.shape, list });
    parts.push(tie === "tie" ? form.html.replace(/^<(\w+)/, `<$1 ${blockAttribute}="${index}"`) : form.html);
  });
  return { html: parts.join("\n"), note: { blocks, gaps: split.gaps, lineEnding: split.lineEnding } };
}

/**
 * Opens a note's Markdown for the editor: the region's HTML, each top-level
 * element tied to its block, and what a save needs to write the untouched
 * blocks back as they were.
 */
export function openMarkdown(markdown: string | null | undefined): OpenedDocument {
  return open(markdown, "tie");
}

/** Turns Markdown into the editor's HTML, tied to no note (pasted text). */
export function markdownToHtml(markdown: string | null | undefined): string {
  return open(markdown, "untied").html;
}

type ListFamily = "ul" | "ol";

interface Piece {
  text: string;
  /** For a list, whether bulleted or numbered. */
  list: ListFamily | null;
  /** The block it was opened from, if any. */
  block: number | null;
  /** Written from its source, unchanged. */
  kept: boolean;
  /** Still the kind of element it was opened as. */
  sameShape: boolean;
  element: Element | null;
}

const hasBlankLine = (gap: string) => (gap.match(/\r\n|\r|\n/g) ?? []).length >= 2;

/** Whether an element is a list, or Markdown source that starts one. */
function listOf(element: Element, text: string): ListFamily | null {
  const tag = tagOf(element);
  if (tag === "ul" || tag === "ol") return tag;
  if (!isSourceBlock(element)) return null;
  if (/^[ \t]*[-*+](?:[ \t]|$)/.test(text)) return "ul";
  return /^[ \t]*\d{1,9}[.)](?:[ \t]|$)/.test(text) ? "ol" : null;
}

/** The bullet or number delimiter a list's text starts with. */
function markOf(text: string): string {
  return /^\s*(?:([-*+])|\d+([.)]))/.exec(text)?.slice(1).find(Boolean) ?? "";
}

const bullets = ["-", "*", "+"] as const;
const delimiters = [".", ")"] as const;

/**
 * Two lists side by side with the same marks read as one list, blank line or
 * not. A changed list next to one of the note's lists takes other marks, so
 * that both stay the lists they are.
 */
function keepListsApart(pieces: Piece[], lineEnding: string): void {
  pieces.forEach((piece, index) => {
    const family = piece.list;
    if (piece.kept || !family || !piece.element || isSourceBlock(piece.element)) return;
    const neighbours = [pieces[index - 1], pieces[index + 1]].filter(
      (other) => other && other.list === family && (other.block !== null || piece.block !== null),
    );
    if (neighbours.length === 0) return;
    const taken = new Set(neighbours.map((other) => markOf(other.text)));
    const marks: ListMarks | undefined =
      family === "ul"
        ? bullets.filter((bullet) => !taken.has(bullet)).map((bullet) => ({ bullet }))[0]
        : delimiters.filter((delimiter) => !taken.has(delimiter)).map((delimiter) => ({ delimiter }))[0];
    // The first choice is the one the block was already written with.
    if (marks && !(marks.bullet === "-" || marks.delimiter === ".")) {
      piece.text = withLineEnding(readBlock(piece.element, marks), lineEnding);
    }
  });
}

function withLineEnding(text: string, lineEnding: string): string {
  return lineEnding === "\n" ? text : text.replace(/\n/g, lineEnding);
}

/**
 * The Markdown of the editor's content. With the note it was opened from,
 * every block the person did not change is written as its source, with the
 * note's own spacing around it and its final line ending; without one (a
 * new note, the quick note, pasted HTML) blocks are joined by blank lines.
 */
export function saveMarkdown(root: Node, note: OpenedNote | null = null): string {
  const lineEnding = note?.lineEnding ?? "\n";
  const pieces: Piece[] = [];
  let lastWasQuote = false;
  forEachBlock(root, (block) => {
    if (Array.isArray(block)) {
      const text = inlineNodesToMarkdown(block).trim();
      if (text === "") return;
      pieces.push({
        text: withLineEnding(text, lineEnding),
        list: null,
        block: null,
        kept: false,
        sameShape: false,
        element: null,
      });
      lastWasQuote = false;
      return;
    }
    const read = readBlock(block);
    if (read.trim() === "") return;
    const tie = block.getAttribute(blockAttribute) ?? "";
    const index = /^\d+$/.test(tie) ? Number(tie) : -1;
    const opened = note?.blocks[index];
    const shape = shapeOf(block);
    const kept = opened !== undefined && opened.shape === shape && opened.opened === read;
    const piece: Piece = {
      text: kept ? opened.source : withLineEnding(read, lineEnding),
      list: kept ? opened.list : listOf(block, read),
      block: opened ? index : null,
      kept,
      sameShape: opened?.shape === shape,
      element: block,
    };
    const quote = tagOf(block) === "blockquote";
    const last = pieces[pieces.length - 1];
    // The editing surface makes each Enter in a quote a quote of its own;
    // side by side they are one quote, unless they were two in the note.
    if (quote && lastWasQuote && !(last.block !== null && piece.block !== null && last.block !== piece.block)) {
      last.text += lineEnding + piece.text;
      last.kept = false;
    } else {
      pieces.push(piece);
    }
    lastWasQuote = quote;
  });
  if (note) keepListsApart(pieces, lineEnding);

  let out = "";
  pieces.forEach((piece, index) => {
    const previous = pieces[index - 1];
    if (!previous) {
      if (note && piece.block === 0) out += note.gaps[0];
      else if (note?.gaps[0].startsWith("\ufeff")) out += "\ufeff";
    } else {
      out += separator(previous, piece, note, lineEnding);
    }
    out += piece.text;
  });
  if (note && note.blocks.length > 0 && out !== "") out += note.gaps[note.blocks.length];
  return out;
}

function separator(previous: Piece, piece: Piece, note: OpenedNote | null, lineEnding: string): string {
  if (note && previous.block !== null && piece.block === previous.block + 1) {
    const gap = note.gaps[piece.block];
    // A block that changed its kind may not stand on the next line (a
    // paragraph after a heading would join the paragraph above).
    if ((previous.sameShape && piece.sameShape) || hasBlankLine(gap)) return gap;
  }
  // A source block split by the editing surface is still one text.
  if (
    previous.block !== null &&
    previous.block === piece.block &&
    previous.element &&
    piece.element &&
    isSourceBlock(previous.element) &&
    isSourceBlock(piece.element)
  ) {
    return lineEnding;
  }
  return lineEnding + lineEnding;
}

/** Turns the editor's content back into Markdown, tied to no note. */
export function htmlToMarkdown(root: Node): string {
  return saveMarkdown(root, null);
}
