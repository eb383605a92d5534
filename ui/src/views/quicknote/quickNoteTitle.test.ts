import { describe, expect, it } from "vitest";
import { quickNoteTitle } from "./quickNoteTitle";

describe("quickNoteTitle", () => {
  it.each([
    ["## Plan for Monday\n\nSome text", "Plan for Monday"],
    ["Buy milk", "Buy milk"],
    ["- [ ] call the bank", "[ ] call the bank"],
    ["> quoted *words*", "quoted *words*"],
    ["---", "Quick Note"],
    ["- - -\nsecond line", "Quick Note"],
    ["#", "Quick Note"],
    ["a".repeat(60), "a".repeat(40)],
    ["😀".repeat(45), "😀".repeat(40)],
    ["**Bold start** here", "Bold start** here"],
    ["  # indented heading  ", "indented heading"],
  ])("%j is filed as %j", (markdown, title) => {
    expect(quickNoteTitle(markdown)).toBe(title);
  });
});
