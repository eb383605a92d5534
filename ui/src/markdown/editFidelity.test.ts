// @vitest-environment happy-dom
// Notes written elsewhere survive the editor: opened and saved untouched
// they are written back byte for byte; typed in, only the edited block
// changes, it reads as before apart from the typing, and no word is lost.
// Over the CommonMark spec's examples and notes of the kinds other Markdown
// tools write.
import { describe, expect, it } from "vitest";
import { editProblems, typeAtEnd, typeAtEndOf } from "./editFidelity";
import { commonMarkExamples, longMix, realisticNotes, type NoteCase } from "./editFidelityCases";
import { openMarkdown, saveMarkdown } from "./noteDocument";

const typed = " Z";

function opened(markdown: string) {
  const document = openMarkdown(markdown);
  const region = window.document.createElement("div");
  region.innerHTML = document.html;
  return { region, note: document.note };
}

function checkTypingAtEnd({ markdown }: NoteCase): void {
  const untouched = opened(markdown);
  if (markdown.trim() !== "") expect(saveMarkdown(untouched.region, untouched.note)).toBe(markdown);
  typeAtEnd(untouched.region, typed);
  const saved = saveMarkdown(untouched.region, untouched.note);
  expect(editProblems(markdown, saved, typed)).toEqual([]);
}

describe("the CommonMark spec's examples", () => {
  it.each(commonMarkExamples())("survive an edit: $name", checkTypingAtEnd);
});

describe("notes of other Markdown tools", () => {
  it.each([...realisticNotes(), longMix()])("survive an edit at their end: $name", checkTypingAtEnd);

  it.each(realisticNotes())("survive an edit of any one block: $name", ({ markdown }) => {
    const count = opened(markdown).note.blocks.length;
    for (let index = 0; index < count; index++) {
      const { region, note } = opened(markdown);
      const block = region.querySelector(`[data-block="${index}"]`)!;
      if (!typeAtEndOf(block, typed)) continue;
      const saved = saveMarkdown(region, note);
      expect(editProblems(markdown, saved, typed), `block ${index}: ${note.blocks[index].source}`).toEqual([]);
    }
  });
});
