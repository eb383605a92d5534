// Escaping and link rules shared by everything that turns note text into
// the editor's HTML. All note text is escaped before it becomes HTML, and
// only http, https and mailto addresses become links: any other link stays
// in the note as the literal text the user wrote.

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** Escapes text for a double-quoted attribute value. */
export function escapeAttribute(text: string): string {
  return escapeHtml(text).replace(/"/g, "&quot;");
}

/** Whether an address may become a link: http, https or mailto only. */
export function isSafeLinkAddress(address: string): boolean {
  return /^(https?:|mailto:)/i.test(address);
}
