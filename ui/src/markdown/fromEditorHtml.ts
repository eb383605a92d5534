// The editor's HTML back to Markdown, block by block: the normalised form a
// block takes once the person has edited it in Vyn (blank lines between
// blocks, "-" bullets, "**" and "*" marks, lists counted from 1, no
// formatting inside quotes). Blocks kept as Markdown source are written as
// the text they hold. Whether a block was edited at all, and so whether it
// is written from its source instead, is decided by ./noteDocument.

const ELEMENT_NODE = 1;
const TEXT_NODE = 3;

export function isElement(node: Node): node is Element {
  return node.nodeType === ELEMENT_NODE;
}

export function isText(node: Node): boolean {
  return node.nodeType === TEXT_NODE;
}

export function tagOf(element: Element): string {
  return element.tagName.toLowerCase();
}

/** The class of a block shown as its Markdown source (a pre element). */
export const sourceBlockClass = "source-block";

/**
 * The attribute of an inline element that stands for Markdown the editor
 * shows but does not edit (a picture, or the placeholder of one it does not
 * show): the exact text it was written as, which every conversion writes
 * back as it is.
 */
export const markdownSourceAttribute = "data-markdown";

/** The Markdown an element stands for as a whole, or null when it has none. */
export function standsFor(node: Node): string | null {
  return isElement(node) ? node.getAttribute(markdownSourceAttribute) : null;
}

export function isSourceBlock(node: Node): boolean {
  return isElement(node) && tagOf(node) === "pre" && node.classList.contains(sourceBlockClass);
}

// The editing surface writes no-break spaces only to keep typed spaces
// visible, and the editor puts zero-width spaces only as caret stops; in the
// note they are plain spaces and nothing.
function cleanText(text: string): string {
  return text.replace(/\u00a0/g, " ").replace(/\u200b/g, "");
}

// Elements whose content is no text of the note (a pasted page's styles
// or scripts, for one).
const ignoredTags = new Set(["script", "style", "template", "noscript", "title", "meta", "link", "head"]);

export function isIgnored(node: Node): boolean {
  return isElement(node) && ignoredTags.has(tagOf(node));
}

const blockTags = new Set([
  "p", "div", "article", "section", "li", "ul", "ol", "blockquote", "pre",
  "h1", "h2", "h3", "h4", "h5", "h6",
]);

/**
 * The text as it reads on screen: line breaks and block edges become LF.
 * Raw text keeps every character as it is in the document, for Markdown
 * source, where a no-break space is the note's own.
 */
function renderedText(root: Node, text: "clean" | "raw" = "clean"): string {
  let out = "";
  const walk = (node: Node) => {
    for (const child of Array.from(node.childNodes)) {
      if (isText(child)) {
        out += text === "clean" ? cleanText(child.nodeValue ?? "") : (child.nodeValue ?? "");
      } else if (standsFor(child) !== null) {
        out += standsFor(child);
      } else if (isElement(child) && !isIgnored(child)) {
        const tag = tagOf(child);
        if (tag === "br") {
          out += "\n";
        } else if (blockTags.has(tag)) {
          if (out !== "" && !out.endsWith("\n")) out += "\n";
          walk(child);
          if (!out.endsWith("\n")) out += "\n";
        } else {
          walk(child);
        }
      }
    }
  };
  walk(root);
  return out;
}

/**
 * The Markdown source a source block holds, as typed: without the line
 * breaks the editing surface leaves at its ends, or blank lines there,
 * which belong between blocks.
 */
export function sourceBlockText(block: Element): string {
  return renderedText(block, "raw")
    .replace(/\r\n?/g, "\n")
    .replace(/^([ \t]*\n)+/, "")
    .replace(/(\n[ \t]*)+$/, "");
}

function styleOf(element: Element): CSSStyleDeclaration | undefined {
  return (element as HTMLElement).style;
}

function isBold(element: Element, tag: string): boolean {
  if (tag === "strong" || tag === "b") return true;
  const weight = styleOf(element)?.fontWeight ?? "";
  return weight === "bold" || weight === "bolder" || Number(weight) >= 600;
}

function isItalic(element: Element, tag: string): boolean {
  return tag === "em" || tag === "i" || styleOf(element)?.fontStyle === "italic";
}

function isStruck(element: Element, tag: string): boolean {
  if (tag === "s" || tag === "del" || tag === "strike") return true;
  const style = styleOf(element);
  return `${style?.textDecoration ?? ""} ${style?.textDecorationLine ?? ""}`.includes("line-through");
}

const wrap = (mark: string, inner: string) => (inner === "" ? "" : `${mark}${inner}${mark}`);

/** The attribute a line break carries when it is a hard break of the note. */
export const hardBreakAttribute = "data-hard";

function lineBreak(element: Element): string {
  const hard = element.getAttribute(hardBreakAttribute);
  if (hard === "backslash") return "\\\n";
  if (hard === "spaces") return "  \n";
  return "\n";
}

/**
 * Inline code between as many backticks as no run inside it has (one for
 * most code), with a space inside each end where the code would otherwise
 * lose or join its edge.
 */
function codeSpan(text: string): string {
  if (text === "") return "";
  const runs = new Set((text.match(/`+/g) ?? []).map((run) => run.length));
  let length = 1;
  while (runs.has(length)) length++;
  const fence = "`".repeat(length);
  const padded =
    text.startsWith("`") || text.endsWith("`") || /^ .*[^ ].* $/s.test(text);
  return padded ? `${fence} ${text} ${fence}` : `${fence}${text}${fence}`;
}

/** The Markdown of a node's inline content. */
export function inlineToMarkdown(node: Node): string {
  return inlineNodesToMarkdown(Array.from(node.childNodes));
}

export function inlineNodesToMarkdown(nodes: Node[]): string {
  let out = "";
  for (const child of nodes) {
    if (isText(child)) {
      out += cleanText(child.nodeValue ?? "");
      continue;
    }
    if (!isElement(child) || isIgnored(child)) continue;
    const source = standsFor(child);
    if (source !== null) {
      out += source;
      continue;
    }
    const tag = tagOf(child);
    if (tag === "br") out += lineBreak(child);
    else if (isBold(child, tag)) out += wrap("**", inlineToMarkdown(child));
    else if (isItalic(child, tag)) out += wrap("*", inlineToMarkdown(child));
    else if (isStruck(child, tag)) out += wrap("~~", inlineToMarkdown(child));
    else if (tag === "code") out += codeSpan(cleanText(child.textContent ?? ""));
    else if (tag === "a") {
      const address = child.getAttribute("href") ?? "";
      const inner = inlineToMarkdown(child);
      out += `[${inner || address}](${address || "#"})`;
    } else out += inlineToMarkdown(child);
  }
  return out;
}

function checkbox(item: Element): HTMLInputElement | null {
  return item.querySelector('input[type="checkbox"]');
}

function isCheckItem(item: Element): boolean {
  return (
    checkbox(item) !== null ||
    item.classList.contains("task-list-item") ||
    item.hasAttribute("data-checked")
  );
}

function listItems(list: Element): Element[] {
  return Array.from(list.children).filter((child) => tagOf(child) === "li");
}

/** How list items are marked: "-" bullets and "." numbers unless asked otherwise. */
export interface ListMarks {
  bullet?: "-" | "*" | "+";
  delimiter?: "." | ")";
}

// An empty bullet, number or heading would come back as a stray "-", "1."
// or "#" paragraph, so it is left out; an empty check item keeps its box.
function unorderedToMarkdown(list: Element, bullet: string): string {
  return listItems(list)
    .map((item) => {
      const text = inlineToMarkdown(item).trim();
      if (!isCheckItem(item)) return text === "" ? "" : `${bullet} ${text}`;
      const box = checkbox(item);
      const done = box ? box.checked : item.getAttribute("data-checked") === "true";
      return `${bullet} [${done ? "x" : " "}] ${text}`;
    })
    .filter((line) => line !== "")
    .join("\n");
}

function longestRun(text: string, pattern: RegExp): number {
  return Math.max(0, ...(text.match(pattern) ?? []).map((run) => run.length));
}

/**
 * A fenced code block. The fence is longer than any run of backticks in the
 * code, so the code cannot close it early; an info string holding a
 * backtick, which a backtick fence cannot carry, takes a tilde fence.
 */
function fencedCode(code: string, info: string): string {
  const mark = info.includes("`") ? "~" : "`";
  const fence = mark.repeat(Math.max(3, longestRun(code, mark === "`" ? /`+/g : /~+/g) + 1));
  return `${fence}${info}\n${code}\n${fence}`;
}

/** The attribute of a code block that holds its info string (the language). */
export const codeInfoAttribute = "data-info";

/** The Markdown of one block element of the editor (or of a node between blocks). */
export function blockToMarkdown(node: Node, marks: ListMarks = {}): string {
  if (isText(node)) return cleanText(node.nodeValue ?? "");
  if (!isElement(node)) return "";
  const tag = tagOf(node);
  if (tag === "br") return "\n";
  if (tag === "hr") return "---";
  if (isSourceBlock(node)) return sourceBlockText(node);
  const heading = /^h([1-6])$/.exec(tag);
  if (heading) {
    const text = inlineToMarkdown(node).trim();
    return text === "" ? "" : `${"#".repeat(Number(heading[1]))} ${text}`;
  }
  if (tag === "pre") {
    const code = node.querySelector("code") ?? node;
    return fencedCode(renderedText(code).replace(/\n$/, ""), node.getAttribute(codeInfoAttribute) ?? "");
  }
  if (tag === "blockquote") {
    const text = renderedText(node).replace(/\n+$/, "");
    if (text.trim() === "") return "";
    return text
      .split("\n")
      .map((line) => `> ${line}`)
      .join("\n");
  }
  if (tag === "ul") return unorderedToMarkdown(node, marks.bullet ?? "-");
  if (tag === "ol") {
    return listItems(node)
      .map((item) => inlineToMarkdown(item).trim())
      .filter((text) => text !== "")
      .map((text, index) => `${index + 1}${marks.delimiter ?? "."} ${text}`)
      .join("\n");
  }
  if (tag === "p" || tag === "div" || tag === "article" || tag === "section") {
    // The editing surface nests new blocks inside the block the caret was in
    // (a list typed in a div); such a block is a container, not a paragraph.
    if (Array.from(node.children).some(isBlock)) return containerToMarkdown(node);
    return inlineToMarkdown(node).trim();
  }
  return inlineToMarkdown(node);
}

export function isBlock(node: Node): node is Element {
  if (!isElement(node)) return false;
  const tag = tagOf(node);
  return tag === "hr" || (blockTags.has(tag) && tag !== "li");
}

/**
 * Walks a container's children as blocks: inline nodes side by side (text
 * typed before the first block, or a bold word at its start) make one
 * paragraph together. `visit` gets each block element, or the inline run.
 */
export function forEachBlock(root: Node, visit: (block: Element | Node[]) => void): void {
  let run: Node[] = [];
  const endRun = () => {
    if (run.length > 0) visit(run);
    run = [];
  };
  for (const node of Array.from(root.childNodes)) {
    if (isBlock(node)) {
      endRun();
      visit(node);
    } else if ((isElement(node) && !isIgnored(node)) || isText(node)) {
      run.push(node);
    }
  }
  endRun();
}

/** The Markdown of a container's blocks, each trimmed, joined by blank lines. */
function containerToMarkdown(root: Node): string {
  const parts: string[] = [];
  let lastWasQuote = false;
  forEachBlock(root, (block) => {
    const quote = !Array.isArray(block) && tagOf(block) === "blockquote";
    const markdown = Array.isArray(block) ? inlineNodesToMarkdown(block) : blockToMarkdown(block);
    // Source keeps its indentation: it is part of what the block means.
    const part = !Array.isArray(block) && isSourceBlock(block) ? markdown : markdown.trim();
    if (part === "") return;
    // The editing surface makes each Enter in a quote a quote of its own;
    // side by side they are one quote.
    if (quote && lastWasQuote) parts[parts.length - 1] += `\n${part}`;
    else parts.push(part);
    lastWasQuote = quote;
  });
  return parts.join("\n\n");
}
