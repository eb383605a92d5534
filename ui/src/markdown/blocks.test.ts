import { describe, expect, it } from "vitest";
import { splitBlocks } from "./blocks";

const rejoin = (note: string) => {
  const { blocks, gaps } = splitBlocks(note);
  return blocks.map((block, index) => gaps[index] + block.source).join("") + gaps[blocks.length];
};

describe("splitBlocks", () => {
  it.each([
    ["", [], [""]],
    ["\n\n", [], ["\n\n"]],
    ["# Title\n\nText\n", ["# Title", "Text"], ["", "\n\n", "\n"]],
    ["   indented  \n\n\n- a\n- b", ["   indented  ", "- a\n- b"], ["", "\n\n\n", ""]],
    ["para\n---\n", ["para\n---"], ["", "\n"]],
    ["para\n- item", ["para", "- item"], ["", "\n", ""]],
    ["- a\n* b", ["- a", "* b"], ["", "\n", ""]],
    ["---\ntitle: x\n---\nbody", ["---\ntitle: x\n---", "body"], ["", "\n", ""]],
    ["a\r\n\r\nb\r\n", ["a", "b"], ["", "\r\n\r\n", "\r\n"]],
    ["\ufeff# BOM\n", ["# BOM"], ["\ufeff", "\n"]],
    ["\tcode\n\n> quote\nlazy", ["\tcode", "> quote\nlazy"], ["", "\n\n", ""]],
    ["[ref]: https://example.com\n[ref]", ["[ref]: https://example.com", "[ref]"], ["", "\n", ""]],
  ])("splits %j", (note, sources, gaps) => {
    const split = splitBlocks(note);
    expect(split.blocks.map((block) => block.source)).toEqual(sources);
    expect(split.gaps).toEqual(gaps);
    for (const block of split.blocks) expect(note.slice(block.start, block.end)).toBe(block.source);
  });

  it.each([
    ["\n", "\n"],
    ["a\r\nb", "\r\n"],
    ["a\rb", "\r"],
    ["one line", "\n"],
  ])("reads the line ending of %j", (note, lineEnding) => {
    expect(splitBlocks(note).lineEnding).toBe(lineEnding);
  });

  it("gives every note back byte for byte from its blocks and gaps", () => {
    const notes = [
      "  \t\n# a\n\n\n\n  b  \n\t\n",
      "> q\n\n\n```\nunclosed\n\n",
      "<div>\n\n*html*\n\n</div>\n\n| a |\n|---|\n| b |\n\nafter",
      "- a\n\n  b\n- c\n\n\n    code\n",
      "$$\nx\n$$\n[^1]: note\n",
    ];
    for (const note of notes) expect(rejoin(note), JSON.stringify(note)).toBe(note);
  });
});
