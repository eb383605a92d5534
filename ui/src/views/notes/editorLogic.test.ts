import { describe, expect, it } from "vitest";
import {
  editingShortcut,
  editorStamp,
  filterSlashEntries,
  listDate,
  markerAction,
  slashQuery,
} from "./editorLogic";

describe("markerAction", () => {
  it.each([
    ["#", "heading1"],
    ["##", "heading2"],
    ["###", "heading3"],
    ["####", null],
    ["-", "bullet"],
    ["*", "bullet"],
    ["+", null],
    ["1.", "numbered"],
    ["2.", null],
    [">", "quote"],
    ["[]", "checklist"],
    ["[ ]", "checklist"],
    ["- [ ]", "checklist"],
    ["[x]", null],
    ["a#", null],
    ["", null],
  ])("%j becomes %s", (marker, action) => {
    expect(markerAction(marker)).toBe(action);
  });
});

describe("slashQuery", () => {
  it.each([
    ["/", { filter: "", slashOffset: 0 }],
    ["text /co", { filter: "co", slashOffset: 5 }],
    ["a/b/head", { filter: "head", slashOffset: 3 }],
    ["/123456789012345", { filter: "123456789012345", slashOffset: 0 }],
    ["/1234567890123456", null],
    ["/two words", null],
    ["/tab\there", null],
    ["no slash", null],
  ])("%j gives %j", (text, expected) => {
    expect(slashQuery(text)).toEqual(expected);
  });
});

describe("filterSlashEntries", () => {
  it.each([
    ["", ["h1", "h2", "h3", "todo", "bullet", "numbered", "quote", "code", "divider", "link"]],
    ["co", ["code"]],
    ["HEAD", ["h1", "h2", "h3"]],
    ["h2", ["h2"]],
    ["list", ["todo", "bullet", "numbered"]],
    ["todo", ["todo"]],
    ["zz", []],
  ])("%j lists %j", (filter, ids) => {
    expect(filterSlashEntries(filter).map((entry) => entry.id)).toEqual(ids);
  });

  it("shows labels as written", () => {
    expect(filterSlashEntries("co").map((entry) => entry.label)).toEqual(["Code Block"]);
  });
});

describe("editingShortcut", () => {
  const key = (value: string, extra: Partial<KeyboardEvent> = {}) => ({
    ctrlKey: true,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    key: value,
    ...extra,
  });
  it.each([
    [key("b"), "bold"],
    [key("B"), "bold"],
    [key("i", { ctrlKey: false, metaKey: true }), "italic"],
    [key("u"), "underline"],
    [key("k"), "link"],
    [key("e"), "inlineCode"],
    [key("X", { shiftKey: true }), "strike"],
    [key("x"), null],
    [key("b", { shiftKey: true }), null],
    [key("b", { ctrlKey: false }), null],
    [key("b", { altKey: true }), null],
    [key("V", { shiftKey: true }), null],
  ])("%j asks for %s", (event, action) => {
    expect(editingShortcut(event)).toBe(action);
  });
});

describe("time stamps", () => {
  const at = new Date(2025, 11, 12, 15, 45).getTime();
  it("formats for en-US and leaves out what does not convert", () => {
    expect(editorStamp(at, 0)).toBe("Dec 12, 3:45 PM");
    expect(editorStamp(undefined, at)).toBe("Dec 12, 3:45 PM");
    expect(editorStamp(undefined, undefined)).toBe("");
    expect(editorStamp(Number.NaN, at)).toBe("");
    expect(editorStamp(1e20, at)).toBe("");
    expect(listDate(at)).toBe("Dec 12");
    expect(listDate("yesterday")).toBe("");
    expect(listDate(null)).toBe("");
  });
});
