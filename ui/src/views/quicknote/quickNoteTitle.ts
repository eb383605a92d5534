// The title a quick note is filed under: its first line without the
// Markdown marks in front, at most 40 characters.

export const quickNoteTitleLimit = 40;

export function quickNoteTitle(markdown: string): string {
  const firstLine = markdown.split("\n", 1)[0];
  const text = firstLine.replace(/^[#\-*>\s]+/u, "").trim();
  if (text === "") return "Quick Note";
  // Counted in characters, so an emoji is never cut in half.
  return Array.from(text).slice(0, quickNoteTitleLimit).join("");
}
