// The two converters between a note's Markdown and the editor's HTML. They
// are small and line-based on purpose: a note comes back from the editor
// normalised (blank lines between blocks, "-" bullets, "**" and "*" marks,
// lists counted from 1, headings at most level 3, no formatting inside
// quotes), never with text the user did not write.
//
// Safety rules kept on every path: all note text is escaped before it becomes
// HTML, and only http, https and mailto addresses become links; any other
// link stays in the note as the literal text the user wrote.

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** Escapes text for a double-quoted attribute value. */
export function escapeAttribute(text: string): string {
  return escapeHtml(text).replace(/"/g, "&quot;");
}

function unescapeHtml(text: string): string {
  return text
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&amp;/g, "&");
}

/** Whether an address may become a link: http, https or mailto only. */
export function isSafeLinkAddress(address: string): boolean {
  return /^(https?:|mailto:)/i.test(address);
}

// Placeholders for inline code and link addresses while the emphasis rules
// run, so that underscores in `snake_case` or in a URL stay as written. The
// NUL character cannot come from the text: it is stripped first.
const slot = (index: number) => `\u0000${index}\u0000`;
const slotPattern = /\u0000(\d+)\u0000/g;

/** Renders one line of Markdown inline marks as HTML. */
export function renderInline(line: string): string {
  const saved: string[] = [];
  const keep = (html: string) => slot(saved.push(html) - 1);
  const restore = (text: string): string =>
    text.replace(slotPattern, (_, index: string) => restore(saved[Number(index)]));

  let html = escapeHtml(line.replace(/\u0000/g, ""));
  html = html.replace(/`([^`]+)`/g, (_, code: string) => keep(`<code>${code}</code>`));
  // Link addresses are set aside whole; the link itself is built last so
  // that its text still takes emphasis.
  html = html.replace(/\]\(([^)]+)\)/g, (_, address: string) => `](${keep(address)})`);
  // Underscores only mark emphasis at word edges: inside a word
  // (snake_case_names) they are the user's text, or every save would turn
  // them into asterisks and they would vanish from the note.
  html = html
    .replace(/\*\*\*([^*]+)\*\*\*/g, "<strong><em>$1</em></strong>")
    .replace(underscored("___"), "<strong><em>$1</em></strong>")
    .replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>")
    .replace(underscored("__"), "<strong>$1</strong>")
    .replace(/\*([^*]+)\*/g, "<em>$1</em>")
    .replace(underscored("_"), "<em>$1</em>")
    .replace(/~~([^~]+)~~/g, "<s>$1</s>");
  html = html.replace(/\[([^\]]+)\]\((\u0000\d+\u0000)\)/g, (whole, text: string, kept: string) => {
    const address = unescapeHtml(restoreSource(restore(kept)));
    if (!isSafeLinkAddress(address)) return whole;
    return `<a href="${escapeAttribute(address)}" target="_blank" rel="noopener noreferrer">${text}</a>`;
  });
  return restore(html);
}

// Text between two `marks` of underscores with no letter, digit or
// underscore just outside them.
function underscored(marks: string): RegExp {
  return new RegExp(`(?<![\\p{L}\\p{N}_])${marks}([^_]+)${marks}(?![\\p{L}\\p{N}_])`, "gu");
}

// An address that held inline code keeps the backticks it was written with.
function restoreSource(html: string): string {
  return html.replace(/<code>([^<]*)<\/code>/g, "`$1`");
}

type ListKind = "check" | "bullet" | "numbered";
interface ListItem {
  html: string;
  done: boolean;
}

const lineBreak = "<br>";
const orBreak = (html: string) => (html === "" ? lineBreak : html);

function listHtml(kind: ListKind, items: ListItem[]): string {
  if (kind === "numbered") {
    return `<ol>${items.map((item) => `<li>${orBreak(item.html)}</li>`).join("")}</ol>`;
  }
  if (kind === "bullet") {
    return `<ul>${items.map((item) => `<li>${orBreak(item.html)}</li>`).join("")}</ul>`;
  }
  const entries = items.map(
    (item) =>
      `<li class="task-list-item" data-checked="${item.done}">` +
      `<input type="checkbox" contenteditable="false"${item.done ? " checked" : ""}>` +
      `<span class="task-content">${orBreak(item.html)}</span></li>`,
  );
  return `<ul class="task-list">${entries.join("")}</ul>`;
}

/** A check list of one unchecked item holding the given inline HTML. */
export function checkListHtml(innerHtml: string): string {
  return listHtml("check", [{ html: innerHtml, done: false }]);
}

function codeHtml(lines: string[]): string {
  const text = lines.join("\n");
  return `<pre><code>${text === "" ? lineBreak : escapeHtml(text)}</code></pre>`;
}

const emptyDocument = `<p>${lineBreak}</p>`;

/** Turns a note's Markdown into the editor's HTML. */
export function markdownToHtml(markdown: string | null | undefined): string {
  if (!markdown || markdown.trim() === "") return emptyDocument;

  const blocks: string[] = [];
  let fence: string[] | null = null;
  let list: { kind: ListKind; items: ListItem[] } | null = null;
  let quote: string[] | null = null;

  const flushList = () => {
    if (list && list.items.length > 0) blocks.push(listHtml(list.kind, list.items));
    list = null;
  };
  const flushQuote = () => {
    if (quote && quote.length > 0) {
      blocks.push(`<blockquote><p>${orBreak(quote.join(lineBreak))}</p></blockquote>`);
    }
    quote = null;
  };
  const flushBoth = () => {
    flushList();
    flushQuote();
  };
  const addItem = (kind: ListKind, text: string, done = false) => {
    flushQuote();
    if (!list || list.kind !== kind) {
      flushList();
      list = { kind, items: [] };
    }
    list.items.push({ html: renderInline(text), done });
  };

  for (const line of markdown.replace(/\r\n/g, "\n").split("\n")) {
    const trimmed = line.trim();
    if (trimmed.startsWith("```")) {
      if (fence) {
        blocks.push(codeHtml(fence));
        fence = null;
      } else {
        flushBoth();
        fence = [];
      }
      continue;
    }
    if (fence) {
      fence.push(line);
      continue;
    }
    if (/^(\*{3,}|-{3,}|_{3,})$/.test(trimmed)) {
      flushBoth();
      blocks.push("<hr>");
      continue;
    }
    const heading = /^(#{1,6})\s+(.*)$/.exec(line);
    if (heading) {
      flushBoth();
      const level = Math.min(heading[1].length, 3);
      blocks.push(`<h${level}>${orBreak(renderInline(heading[2]))}</h${level}>`);
      continue;
    }
    // An empty check item is saved as "- [ ]" once the line is trimmed, so
    // the text after the box may be missing altogether.
    const check = /^\s*[-*]\s\[([ xX])\](?:\s(.*))?$/.exec(line);
    if (check) {
      addItem("check", check[2] ?? "", check[1] !== " ");
      continue;
    }
    const bullet = /^\s*[-*+]\s+(.*)$/.exec(line);
    if (bullet) {
      addItem("bullet", bullet[1]);
      continue;
    }
    const numbered = /^\s*\d+\.\s+(.*)$/.exec(line);
    if (numbered) {
      addItem("numbered", numbered[1]);
      continue;
    }
    const quoted = /^>\s?(.*)$/.exec(line);
    if (quoted) {
      flushList();
      quote ??= [];
      quote.push(renderInline(quoted[1]));
      continue;
    }
    flushBoth();
    if (trimmed !== "") blocks.push(`<p>${orBreak(renderInline(line))}</p>`);
  }
  flushBoth();
  if (fence) blocks.push(codeHtml(fence));
  return blocks.length > 0 ? blocks.join("\n") : emptyDocument;
}

// ---------------------------------------------------------------------------
// HTML back to Markdown

const ELEMENT_NODE = 1;
const TEXT_NODE = 3;

function isElement(node: Node): node is Element {
  return node.nodeType === ELEMENT_NODE;
}

function tagOf(element: Element): string {
  return element.tagName.toLowerCase();
}

// The editing surface writes no-break spaces only to keep typed spaces
// visible, and the editor puts zero-width spaces only as caret stops; in the
// note they are plain spaces and nothing.
function cleanText(text: string): string {
  return text.replace(/\u00a0/g, " ").replace(/\u200b/g, "");
}

function textOf(node: Node): string {
  return cleanText(node.nodeValue ?? "");
}

// Elements whose content is no text of the note (a pasted page's styles
// or scripts, for one).
const ignoredTags = new Set(["script", "style", "template", "noscript", "title", "meta", "link", "head"]);

function isIgnored(node: Node): boolean {
  return isElement(node) && ignoredTags.has(tagOf(node));
}

const blockTags = new Set([
  "p", "div", "article", "section", "li", "ul", "ol", "blockquote", "pre",
  "h1", "h2", "h3", "h4", "h5", "h6",
]);

/** The text as it reads on screen: line breaks and block edges become LF. */
function renderedText(root: Node): string {
  let out = "";
  const walk = (node: Node) => {
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === TEXT_NODE) {
        out += textOf(child);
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

/** The Markdown of a node's inline content. */
export function inlineToMarkdown(node: Node): string {
  return inlineNodesToMarkdown(Array.from(node.childNodes));
}

function inlineNodesToMarkdown(nodes: Node[]): string {
  let out = "";
  for (const child of nodes) {
    if (child.nodeType === TEXT_NODE) {
      out += textOf(child);
      continue;
    }
    if (!isElement(child) || isIgnored(child)) continue;
    const tag = tagOf(child);
    if (tag === "br") out += "\n";
    else if (isBold(child, tag)) out += wrap("**", inlineToMarkdown(child));
    else if (isItalic(child, tag)) out += wrap("*", inlineToMarkdown(child));
    else if (isStruck(child, tag)) out += wrap("~~", inlineToMarkdown(child));
    else if (tag === "code") out += wrap("`", cleanText(child.textContent ?? ""));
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

// An empty bullet, number or heading would come back as a stray "-", "1."
// or "#" paragraph, so it is left out; an empty check item keeps its box.
function unorderedToMarkdown(list: Element): string {
  return listItems(list)
    .map((item) => {
      const text = inlineToMarkdown(item).trim();
      if (!isCheckItem(item)) return text === "" ? "" : `- ${text}`;
      const box = checkbox(item);
      const done = box ? box.checked : item.getAttribute("data-checked") === "true";
      return `- [${done ? "x" : " "}] ${text}`;
    })
    .filter((line) => line !== "")
    .join("\n");
}

/** The Markdown of one top-level node of the editor. */
export function blockToMarkdown(node: Node): string {
  if (node.nodeType === TEXT_NODE) return textOf(node);
  if (!isElement(node)) return "";
  const tag = tagOf(node);
  if (tag === "br") return "\n";
  if (tag === "hr") return "---";
  const heading = /^h([1-6])$/.exec(tag);
  if (heading) {
    const text = inlineToMarkdown(node).trim();
    return text === "" ? "" : `${"#".repeat(Number(heading[1]))} ${text}`;
  }
  if (tag === "pre") {
    const code = node.querySelector("code") ?? node;
    return "```\n" + renderedText(code).replace(/\n$/, "") + "\n```";
  }
  if (tag === "blockquote") {
    const text = renderedText(node).replace(/\n+$/, "");
    if (text.trim() === "") return "";
    return text
      .split("\n")
      .map((line) => `> ${line}`)
      .join("\n");
  }
  if (tag === "ul") return unorderedToMarkdown(node);
  if (tag === "ol") {
    return listItems(node)
      .map((item) => inlineToMarkdown(item).trim())
      .filter((text) => text !== "")
      .map((text, index) => `${index + 1}. ${text}`)
      .join("\n");
  }
  if (tag === "p" || tag === "div" || tag === "article" || tag === "section") {
    // The editing surface nests new blocks inside the block the caret was in
    // (a list typed in a div); such a block is a container, not a paragraph.
    if (Array.from(node.children).some(isBlock)) return blocksToMarkdown(node);
    return inlineToMarkdown(node).trim();
  }
  return inlineToMarkdown(node);
}

function isBlock(node: Node): boolean {
  if (!isElement(node)) return false;
  const tag = tagOf(node);
  return tag === "hr" || (blockTags.has(tag) && tag !== "li");
}

// Inline nodes side by side (text typed before the first block, or a bold
// word at its start) make one paragraph together.
function blocksToMarkdown(root: Node): string {
  const parts: string[] = [];
  let lastWasQuote = false;
  let run: Node[] = [];
  const add = (markdown: string, quote: boolean) => {
    const part = markdown.trim();
    if (part === "") return;
    // The editing surface makes each Enter in a quote a quote of its own;
    // side by side they are one quote.
    if (quote && lastWasQuote) parts[parts.length - 1] += `\n${part}`;
    else parts.push(part);
    lastWasQuote = quote;
  };
  const endRun = () => {
    if (run.length > 0) add(inlineNodesToMarkdown(run), false);
    run = [];
  };
  for (const node of Array.from(root.childNodes)) {
    if (isBlock(node)) {
      endRun();
      add(blockToMarkdown(node), tagOf(node as Element) === "blockquote");
    } else if ((isElement(node) && !isIgnored(node)) || node.nodeType === TEXT_NODE) {
      run.push(node);
    }
  }
  endRun();
  return parts.join("\n\n");
}

/** Turns the editor's content back into Markdown. */
export function htmlToMarkdown(root: Node): string {
  return blocksToMarkdown(root).trim();
}
