// The editing actions of the note editor, done with the web view's standard
// rich-text commands on the current selection of the editing region.
import type { EditorAction } from "./editorLogic";
import { sourceBlockClass } from "../../markdown/fromEditorHtml";
import { escapeAttribute, escapeHtml, isSafeLinkAddress } from "../../markdown/html";
import { htmlToMarkdown, markdownToHtml } from "../../markdown/noteDocument";
import { checkListHtml } from "../../markdown/toEditorHtml";

export const linkPromptText = "Enter link URL (https://example.com):";

/** Markdown source is edited as text: a "/" or a marker there is typed as it is. */
export function inMarkdownSource(node: Node): boolean {
  return !!node.parentElement?.closest(`pre.${sourceBlockClass}`);
}

const exec = (command: string, value?: string) => document.execCommand(command, false, value);

function currentRange(): Range | null {
  const selection = window.getSelection();
  return selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
}

function select(range: Range): void {
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

function caretIn(node: Node, atEnd: boolean): void {
  const range = document.createRange();
  range.selectNodeContents(node);
  range.collapse(!atEnd);
  select(range);
}

const linkAttributes = 'target="_blank" rel="noopener noreferrer"';

// Links are only made to addresses that cannot run script or load a document
// of the application's own origin.
function insertLink(region: HTMLElement): void {
  const saved = currentRange()?.cloneRange() ?? null;
  const answer = window.prompt(linkPromptText, "https://");
  if (answer === null || answer.trim() === "") return;
  const address = answer.trim();
  if (!isSafeLinkAddress(address)) return;
  region.focus();
  if (saved) select(saved);
  if (saved && !saved.collapsed && saved.toString() !== "") {
    exec("createLink", address);
    for (const link of region.querySelectorAll("a:not([rel])")) {
      link.setAttribute("target", "_blank");
      link.setAttribute("rel", "noopener noreferrer");
    }
  } else {
    exec("insertHTML", `<a href="${escapeAttribute(address)}" ${linkAttributes}>${escapeHtml(address)}</a>`);
  }
}

function inCheckItem(region: HTMLElement, node: Node): HTMLLIElement | null {
  const element = node instanceof Element ? node : node.parentElement;
  const item = element?.closest<HTMLLIElement>("ul.task-list > li");
  return item && region.contains(item) ? item : null;
}

function insertCheckList(region: HTMLElement): void {
  const range = currentRange();
  // Inside a check list the block already is one; a list in an item would
  // only nest.
  if (!range || inCheckItem(region, range.startContainer)) return;
  const text = range.toString();
  const html = checkListHtml(text === "" ? "&nbsp;" : escapeHtml(text)).replace("<li ", "<li data-new-item ");
  exec("insertHTML", html);
  const item = region.querySelector("[data-new-item]");
  if (!item) return;
  item.removeAttribute("data-new-item");
  liftNestedBlocks(region);
  normaliseCheckLists(region);
  const content = item.querySelector(".task-content") ?? item;
  // The no-break space only holds the empty item open; typing replaces it.
  if (text === "") selectContents(content);
  else caretIn(content, true);
}

function selectContents(node: Node): void {
  const range = document.createRange();
  range.selectNodeContents(node);
  select(range);
}

// Typing after inserted inline code should not land inside it: a zero-width
// space after the code element gives the caret a place outside. The
// converter drops zero-width spaces again.
function insertInlineCode(): void {
  const text = currentRange()?.toString() ?? "";
  exec("insertHTML", `<code data-new-code>${text === "" ? "code" : escapeHtml(text)}</code>\u200b`);
  const code = document.querySelector("[data-new-code]");
  if (!code) return;
  code.removeAttribute("data-new-code");
  if (text === "") selectContents(code);
}

/**
 * Enter or Backspace in an empty check item ends the list there: the item
 * becomes a paragraph, and items below it stay a check list of their own.
 * (The checkbox keeps the web view from seeing the item as empty, so it
 * would otherwise add empty items forever.) Returns whether it did.
 */
export function leaveCheckListFromEmptyItem(region: HTMLElement): boolean {
  const range = currentRange();
  if (!range || !range.collapsed) return false;
  const item = inCheckItem(region, range.startContainer);
  if (!item || (item.textContent ?? "").trim() !== "") return false;
  const list = item.parentElement!;
  const below = Array.from(list.children).slice(Array.from(list.children).indexOf(item) + 1);
  const paragraph = document.createElement("p");
  paragraph.appendChild(document.createElement("br"));
  list.after(paragraph);
  if (below.length > 0) {
    const rest = document.createElement("ul");
    rest.className = list.className;
    rest.append(...below);
    paragraph.after(rest);
  }
  item.remove();
  if (list.children.length === 0) list.remove();
  caretIn(paragraph, false);
  return true;
}

export function runEditorAction(action: EditorAction, region: HTMLElement): void {
  switch (action) {
    case "heading1":
    case "heading2":
    case "heading3":
      exec("formatBlock", `<h${action.slice(-1)}>`);
      break;
    case "quote":
      exec("formatBlock", "<blockquote>");
      break;
    case "bold":
    case "italic":
    case "underline":
      exec(action);
      break;
    case "strike":
      exec("strikeThrough");
      break;
    case "bullet":
      exec("insertUnorderedList");
      break;
    case "numbered":
      exec("insertOrderedList");
      break;
    case "divider":
      exec("insertHorizontalRule");
      break;
    case "checklist":
      insertCheckList(region);
      break;
    case "inlineCode":
      insertInlineCode();
      break;
    case "codeBlock":
      exec("insertHTML", "<pre><code>// code here</code></pre><p><br></p>");
      break;
    case "link":
      insertLink(region);
      break;
  }
}

/** The top-level block of the region that holds a node, if any. */
function topBlock(region: HTMLElement, node: Node): Element | null {
  let current: Node | null = node;
  while (current && current.parentNode !== region) current = current.parentNode;
  return current instanceof Element ? current : null;
}

/**
 * Turns the block the caret is in into a check list (from the marker typed at
 * its start): an item of a bulleted list turns its whole list, any other
 * block becomes one item holding the block's content.
 */
export function convertToCheckList(region: HTMLElement): void {
  const range = currentRange();
  if (!range) return;
  const start = range.startContainer;
  const element = start instanceof Element ? start : start.parentElement;
  const list = element?.closest("ul");
  if (list && region.contains(list)) {
    list.classList.add("task-list");
    normaliseCheckLists(region);
    return;
  }
  const block = topBlock(region, start);
  if (!block || !/^(P|DIV|H[1-6])$/.test(block.tagName)) {
    insertCheckList(region);
    return;
  }
  const holder = document.createElement("div");
  holder.innerHTML = checkListHtml(block.innerHTML.trim() === "" ? "<br>" : block.innerHTML);
  const newList = holder.firstElementChild!;
  block.replaceWith(newList);
  caretIn(newList.querySelector(".task-content")!, false);
}

/**
 * Gives every item of a check list its class and checkbox. New items made by
 * Enter inside a check list arrive without a box; they start unchecked. Some
 * engines split only the item's text on Enter, leaving two texts in one item
 * that would save run together: each further text becomes an item of its own.
 */
export function normaliseCheckLists(region: HTMLElement): void {
  for (const item of region.querySelectorAll<HTMLLIElement>("ul.task-list > li")) {
    splitItemTexts(item);
  }
  for (const item of region.querySelectorAll<HTMLLIElement>("ul.task-list > li")) {
    item.classList.add("task-list-item");
    const box = item.querySelector<HTMLInputElement>('input[type="checkbox"]');
    if (box) {
      item.setAttribute("data-checked", String(box.checked));
      continue;
    }
    const range = currentRange();
    const caretAtStart = range?.collapsed && range.startContainer === item && range.startOffset === 0;
    const created = document.createElement("input");
    created.type = "checkbox";
    created.setAttribute("contenteditable", "false");
    item.insertBefore(created, item.firstChild);
    item.setAttribute("data-checked", "false");
    if (caretAtStart) {
      const after = document.createRange();
      after.setStart(item, 1);
      after.collapse(true);
      select(after);
    }
  }
}

function splitItemTexts(item: HTMLLIElement): void {
  const texts = Array.from(item.children).filter((child) => child.classList.contains("task-content"));
  if (texts.length < 2) return;
  const selection = window.getSelection();
  const caret = selection && selection.rangeCount > 0 ? ([selection.anchorNode, selection.anchorOffset] as const) : null;
  let after: Element = item;
  for (const text of texts.slice(1)) {
    const next = document.createElement("li");
    next.className = "task-list-item";
    next.setAttribute("data-checked", "false");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.setAttribute("contenteditable", "false");
    next.append(box, text);
    after.after(next);
    after = next;
  }
  // Moving the text that held the caret takes the caret out of the page.
  if (caret?.[0] && item.ownerDocument.contains(caret[0])) {
    const range = document.createRange();
    range.setStart(caret[0], caret[1]);
    range.collapse(true);
    select(range);
  }
}

/**
 * Lifts blocks that the list commands left nested in a paragraph or div up
 * to the top level, keeping the caret where it was. The nested form saves
 * the same, but nests further with every list and doubles the margins.
 */
const liftedTags = /^(UL|OL|P|DIV|PRE|BLOCKQUOTE|H[1-6]|HR)$/;

export function liftNestedBlocks(region: HTMLElement): void {
  const selection = window.getSelection();
  const anchor =
    selection && selection.rangeCount > 0 ? ([selection.anchorNode, selection.anchorOffset] as const) : null;
  let lifted = false;
  for (let changed = true; changed; ) {
    changed = false;
    for (const holder of Array.from(region.children)) {
      if (!/^(P|DIV)$/.test(holder.tagName)) continue;
      const children = Array.from(holder.childNodes).filter(
        (child) => !(child.nodeType === Node.TEXT_NODE && (child.textContent ?? "").trim() === ""),
      );
      const onlyBlocks =
        children.length > 0 &&
        children.every((child) => child instanceof Element && liftedTags.test(child.tagName));
      if (!onlyBlocks) continue;
      holder.replaceWith(...children);
      changed = lifted = true;
    }
  }
  if (lifted && anchor && anchor[0] && anchor[0].isConnected) {
    selection!.collapse(anchor[0], anchor[1]);
  }
}

/**
 * Enter on an empty line of a quote leaves the quote for a new paragraph
 * below it, as the editing surface would otherwise add quote lines forever.
 * Returns whether it did.
 */
export function leaveQuoteFromEmptyLine(region: HTMLElement): boolean {
  const range = currentRange();
  if (!range || !range.collapsed) return false;
  const start = range.startContainer;
  const element = start instanceof Element ? start : start.parentElement;
  const quote = element?.closest("blockquote");
  if (!element || !quote || !region.contains(quote)) return false;
  const line = element.closest("p, div, blockquote")!;
  if ((line.textContent ?? "").trim() !== "") return false;
  const paragraph = document.createElement("p");
  paragraph.appendChild(document.createElement("br"));
  if (line === quote || !quote.contains(line)) {
    quote.replaceWith(paragraph);
  } else {
    line.remove();
    quote.after(paragraph);
  }
  caretIn(paragraph, false);
  return true;
}

/**
 * Pastes what the note can keep: copied HTML goes through the converters in
 * an inert document first, so the region gets the blocks that will be saved
 * and nothing else (no images, styles, scripts or unsafe links). Inside a
 * code block, and for plain text, the text is pasted as it is.
 */
export function pasteClean(event: ClipboardEvent, region: HTMLElement): void {
  const data = event.clipboardData;
  if (!data) return;
  event.preventDefault();
  const html = data.getData("text/html");
  const start = currentRange()?.startContainer;
  const inCode = !!(start instanceof Element ? start : start?.parentElement)?.closest("pre, code");
  if (html && !inCode) {
    const parsed = new DOMParser().parseFromString(html, "text/html");
    const markdown = htmlToMarkdown(parsed.body);
    if (markdown !== "") {
      exec("insertHTML", markdownToHtml(markdown));
      liftNestedBlocks(region);
      normaliseCheckLists(region);
      return;
    }
  }
  exec("insertText", data.getData("text/plain"));
}

/** Deletes the text from a text node's offset up to the caret, as if typed away. */
export function deleteBefore(node: Text, fromOffset: number, toOffset: number): void {
  const range = document.createRange();
  range.setStart(node, fromOffset);
  range.setEnd(node, toOffset);
  select(range);
  exec("delete");
}
