// Test support: the notes every fidelity suite opens, edits and saves. The
// CommonMark spec's own examples, and notes of the kinds other Markdown
// tools write (ui/fixtures/notes), with copies that use Windows line
// endings, a byte order mark or no final line ending, and one long note
// that mixes them all.
import { tests } from "commonmark-spec";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

export interface NoteCase {
  name: string;
  markdown: string;
}

export function commonMarkExamples(): NoteCase[] {
  return tests.map((example) => ({
    name: `example ${example.number} (${example.section})`,
    markdown: example.markdown.replace(/→/g, "\t"),
  }));
}

const folder = join(import.meta.dirname, "..", "..", "fixtures", "notes");

/** A note of at least `lines` lines made of all the others, one after another. */
function mix(notes: NoteCase[], lines: number): string {
  const parts: string[] = [];
  let count = 0;
  for (let round = 1; count < lines; round++) {
    for (const note of notes) {
      parts.push(`## Part ${round}: ${note.name}\n\n${note.markdown}`);
      count += note.markdown.split("\n").length + 2;
    }
  }
  return parts.join("\n\n");
}

/** The notes of other tools, and copies of three with other line endings and edges. */
export function realisticNotes(): NoteCase[] {
  const notes = readdirSync(folder)
    .filter((name) => name.endsWith(".md"))
    .sort()
    .map((name) => ({ name, markdown: readFileSync(join(folder, name), "utf8") }));
  const [first, second, third] = notes;
  return [
    ...notes,
    { name: `${first.name} with Windows line endings`, markdown: first.markdown.replace(/\n/g, "\r\n") },
    { name: `${second.name} with a byte order mark`, markdown: `\ufeff${second.markdown}` },
    { name: `${third.name} without a final line ending`, markdown: third.markdown.trimEnd() },
  ];
}

/** A note of some 2,000 lines that mixes all the notes of other tools. */
export function longMix(): NoteCase {
  return { name: "a 2,000-line mix", markdown: mix(realisticNotes(), 2000) };
}
