// A note as a sequence of top-level blocks, each with its exact source, and
// the text between them (blank lines, line endings). Joining the gaps and
// the blocks in order gives the note back byte for byte, whatever it holds.
import type { RootContent } from "mdast";
import { parseMarkdown } from "./parse";

export interface SourceBlock {
  /** The block's text: whole lines, from its first line's start to its last line's end. */
  source: string;
  /** Offsets of `source` in the note. */
  start: number;
  end: number;
  /** The parsed block; null for text the parser put in no block. */
  node: RootContent | null;
}

export interface SplitNote {
  blocks: SourceBlock[];
  /** gaps[i] comes before blocks[i]; the last gap follows the last block. */
  gaps: string[];
  /** The line ending the note uses ("\n" when it has none). */
  lineEnding: string;
  /** The text the nodes' offsets point into (the note without a byte order mark). */
  parsedText: string;
}

const byteOrderMark = "\ufeff";

function lineStart(text: string, offset: number): number {
  let start = offset;
  while (start > 0 && (text[start - 1] === " " || text[start - 1] === "\t")) start--;
  return start === 0 || text[start - 1] === "\n" || text[start - 1] === "\r" ? start : offset;
}

function lineEnd(text: string, offset: number): number {
  let end = offset;
  while (end < text.length && (text[end] === " " || text[end] === "\t")) end++;
  return end === text.length || text[end] === "\n" || text[end] === "\r" ? end : offset;
}

/** Splits a note into its top-level blocks and the gaps between them. */
export function splitBlocks(note: string): SplitNote {
  const lineEnding = /\r\n|\r|\n/.exec(note)?.[0] ?? "\n";
  // The parser skips a byte order mark without counting it in its offsets.
  const skipped = note.startsWith(byteOrderMark) ? byteOrderMark.length : 0;
  const text = note.slice(skipped);
  const spans: { start: number; end: number; node: RootContent | null }[] = [];
  for (const node of parseMarkdown(text).children) {
    const position = node.position;
    if (!position || position.start.offset === undefined || position.end.offset === undefined) continue;
    const start = lineStart(text, position.start.offset);
    const end = lineEnd(text, position.end.offset);
    const last = spans[spans.length - 1];
    // Two blocks sharing a line cannot be written back apart: one source.
    if (last && start < last.end) {
      last.end = Math.max(last.end, end);
      last.node = null;
    } else {
      spans.push({ start, end, node });
    }
  }
  const blocks: SourceBlock[] = [];
  const gaps: string[] = [];
  let at = 0;
  const addBlock = (start: number, end: number, node: RootContent | null) => {
    gaps.push(text.slice(at, start));
    blocks.push({ source: text.slice(start, end), start: start + skipped, end: end + skipped, node });
    at = end;
  };
  for (const span of spans) {
    // Text the parser left outside every block is kept as a block of its own.
    const between = text.slice(at, span.start);
    if (between.trim() !== "") {
      addBlock(lineStart(text, at + between.search(/\S/)), lineEnd(text, at + between.trimEnd().length), null);
    }
    addBlock(span.start, span.end, span.node);
  }
  const rest = text.slice(at);
  if (rest.trim() !== "") addBlock(lineStart(text, at + rest.search(/\S/)), lineEnd(text, at + rest.trimEnd().length), null);
  gaps.push(text.slice(at));
  gaps[0] = note.slice(0, skipped) + gaps[0];
  return { blocks, gaps, lineEnding, parsedText: text };
}
