// @vitest-environment happy-dom
// The editor's own document repairs, which the web view's editing commands
// do not make. The commands themselves run in the end-to-end suites.
import { beforeEach, describe, expect, it } from "vitest";
import {
  leaveCheckListFromEmptyItem,
  leaveQuoteFromEmptyLine,
  liftNestedBlocks,
  normaliseCheckLists,
} from "./editorActions";
import { htmlToMarkdown } from "../../markdown/noteDocument";

let region: HTMLDivElement;

beforeEach(() => {
  document.body.innerHTML = "";
  region = document.createElement("div");
  document.body.append(region);
});

/** Fills the region and puts the caret at the start of the element marked data-caret. */
function load(html: string): void {
  region.innerHTML = html;
  const target = region.querySelector("[data-caret]");
  if (!target) return;
  target.removeAttribute("data-caret");
  const range = document.createRange();
  range.setStart(target, 0);
  range.collapse(true);
  getSelection()!.removeAllRanges();
  getSelection()!.addRange(range);
}

const caretElement = () => {
  const node = getSelection()!.anchorNode!;
  return node instanceof Element ? node : node.parentElement!;
};

describe("leaveCheckListFromEmptyItem", () => {
  const item = (text: string, caret = false) =>
    `<li class="task-list-item" data-checked="false"><input type="checkbox"><span class="task-content"${
      caret ? " data-caret" : ""
    }>${text}</span></li>`;

  it("turns an empty last item into a paragraph after the list", () => {
    load(`<ul class="task-list">${item("one")}${item("<br>", true)}</ul>`);
    expect(leaveCheckListFromEmptyItem(region)).toBe(true);
    expect(region.innerHTML).toBe(`<ul class="task-list">${item("one")}</ul><p><br></p>`);
    expect(caretElement().tagName).toBe("P");
  });

  it("splits the list at an empty item in the middle", () => {
    load(`<ul class="task-list">${item("one")}${item("", true)}${item("two")}</ul>`);
    expect(leaveCheckListFromEmptyItem(region)).toBe(true);
    expect(htmlToMarkdown(region)).toBe("- [ ] one\n\n- [ ] two");
    expect(region.children[1].tagName).toBe("P");
  });

  it("removes a list left without items", () => {
    load(`<ul class="task-list">${item("", true)}</ul>`);
    expect(leaveCheckListFromEmptyItem(region)).toBe(true);
    expect(region.innerHTML).toBe("<p><br></p>");
  });

  it("leaves an item with text, and places outside check lists, alone", () => {
    load(`<ul class="task-list">${item("text", true)}</ul>`);
    expect(leaveCheckListFromEmptyItem(region)).toBe(false);
    load('<ul><li data-caret=""></li></ul>');
    expect(leaveCheckListFromEmptyItem(region)).toBe(false);
  });
});

describe("leaveQuoteFromEmptyLine", () => {
  it.each([
    ["<blockquote>wise</blockquote><blockquote data-caret><br></blockquote>", "<blockquote>wise</blockquote><p><br></p>"],
    [
      "<blockquote><p>wise</p><p data-caret><br></p></blockquote>",
      "<blockquote><p>wise</p></blockquote><p><br></p>",
    ],
  ])("leaves %j", (html, expected) => {
    load(html);
    expect(leaveQuoteFromEmptyLine(region)).toBe(true);
    expect(region.innerHTML).toBe(expected);
    expect(caretElement().tagName).toBe("P");
  });

  it("keeps a line with text in its quote", () => {
    load("<blockquote><p data-caret>wise</p></blockquote>");
    expect(leaveQuoteFromEmptyLine(region)).toBe(false);
  });
});

describe("liftNestedBlocks", () => {
  it.each([
    ["<div><ul><li>a</li></ul></div>", "<ul><li>a</li></ul>"],
    ["<div><ul><li>a</li></ul><div><ol><li>b</li></ol></div></div>", "<ul><li>a</li></ul><ol><li>b</li></ol>"],
    ["<div>text <ul><li>a</li></ul></div>", "<div>text <ul><li>a</li></ul></div>"],
    ["<p>plain</p>", "<p>plain</p>"],
  ])("lifts %j", (html, expected) => {
    region.innerHTML = html;
    liftNestedBlocks(region);
    expect(region.innerHTML).toBe(expected);
  });

  it("lifts a list out of a paragraph and keeps the caret in it", () => {
    // The HTML parser would close the paragraph; the editing commands do not.
    const paragraph = document.createElement("p");
    const list = document.createElement("ul");
    list.innerHTML = "<li>item</li>";
    paragraph.append(list);
    region.append(paragraph);
    const text = list.querySelector("li")!.firstChild!;
    getSelection()!.collapse(text, 2);
    liftNestedBlocks(region);
    expect(region.innerHTML).toBe("<ul><li>item</li></ul>");
    expect(getSelection()!.anchorNode).toBe(text);
    expect(getSelection()!.anchorOffset).toBe(2);
  });
});

describe("normaliseCheckLists", () => {
  it("gives a new item of a check list its class and an unchecked box", () => {
    load(
      '<ul class="task-list"><li class="task-list-item" data-checked="true"><input type="checkbox" checked>done</li>' +
        '<li data-checked="true" data-caret=""><br></li></ul>',
    );
    normaliseCheckLists(region);
    const items = region.querySelectorAll("li");
    expect(items[1].className).toBe("task-list-item");
    expect(items[1].getAttribute("data-checked")).toBe("false");
    expect(items[1].firstElementChild?.tagName).toBe("INPUT");
    expect(htmlToMarkdown(region)).toBe("- [x] done\n- [ ]");
    // The caret moves past the new box, so typing lands after it.
    expect(getSelection()!.anchorOffset).toBe(1);
  });

  it("makes an item of each further text that Enter split off inside one item", () => {
    load(
      '<ul class="task-list"><li class="task-list-item" data-checked="true"><input type="checkbox" checked>' +
        '<span class="task-content">one</span><span class="task-content">two</span>' +
        '<span class="task-content">three</span></li></ul>',
    );
    const second = region.querySelectorAll(".task-content")[1].firstChild!;
    const caret = document.createRange();
    caret.setStart(second, 0);
    caret.collapse(true);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(caret);
    normaliseCheckLists(region);
    expect(region.querySelectorAll("li")).toHaveLength(3);
    expect(htmlToMarkdown(region)).toBe("- [x] one\n- [ ] two\n- [ ] three");
    // The caret stays where the user was typing.
    expect(getSelection()!.anchorNode).toBe(second);
    expect(getSelection()!.anchorOffset).toBe(0);
  });
});
