// The editor's decisions that need no document: which block a typed marker
// asks for, when the slash menu opens and what it lists, and the time stamps.

export type EditorAction =
  | "heading1"
  | "heading2"
  | "heading3"
  | "quote"
  | "bold"
  | "italic"
  | "underline"
  | "strike"
  | "bullet"
  | "numbered"
  | "divider"
  | "checklist"
  | "inlineCode"
  | "codeBlock"
  | "link";

/** The block a marker typed at the start of a text becomes when Space follows it. */
export function markerAction(textBeforeCaret: string): EditorAction | null {
  switch (textBeforeCaret) {
    case "#":
      return "heading1";
    case "##":
      return "heading2";
    case "###":
      return "heading3";
    case "-":
    case "*":
      return "bullet";
    case "1.":
      return "numbered";
    case ">":
      return "quote";
    case "[]":
    case "[ ]":
    case "- [ ]":
      return "checklist";
    default:
      return null;
  }
}

export const slashFilterLimit = 15;

/**
 * The slash menu's filter for the text before the caret, with the offset of
 * its "/", or null when the menu should stay closed.
 */
export function slashQuery(textBeforeCaret: string): { filter: string; slashOffset: number } | null {
  const slashOffset = textBeforeCaret.lastIndexOf("/");
  if (slashOffset < 0) return null;
  const filter = textBeforeCaret.slice(slashOffset + 1);
  if (/\s/.test(filter) || filter.length > slashFilterLimit) return null;
  return { filter, slashOffset };
}

export interface SlashEntry {
  id: string;
  label: string;
  description: string;
  action: EditorAction;
}

export const slashEntries: readonly SlashEntry[] = [
  { id: "h1", label: "Heading 1", description: "Large section heading", action: "heading1" },
  { id: "h2", label: "Heading 2", description: "Medium section heading", action: "heading2" },
  { id: "h3", label: "Heading 3", description: "Small section heading", action: "heading3" },
  { id: "todo", label: "To-do List", description: "Track tasks with an interactive checkbox", action: "checklist" },
  { id: "bullet", label: "Bulleted List", description: "Create a simple bullet point list", action: "bullet" },
  { id: "numbered", label: "Numbered List", description: "Create a numbered ordered list", action: "numbered" },
  { id: "quote", label: "Quote", description: "Capture a quote or callout block", action: "quote" },
  { id: "code", label: "Code Block", description: "Code snippet with monospaced container", action: "codeBlock" },
  { id: "divider", label: "Divider", description: "Visually divide blocks with a line", action: "divider" },
  { id: "link", label: "Link", description: "Insert web hyperlink", action: "link" },
];

export function filterSlashEntries(filter: string): SlashEntry[] {
  const wanted = filter.toLowerCase();
  return slashEntries.filter(
    (entry) => entry.label.toLowerCase().includes(wanted) || entry.id.toLowerCase().includes(wanted),
  );
}

/** The shortcut an editing key asks for, or null. */
export function editingShortcut(
  event: Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "shiftKey" | "altKey" | "key">,
): EditorAction | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (event.shiftKey) return key === "x" ? "strike" : null;
  const actions: Record<string, EditorAction> = {
    b: "bold",
    i: "italic",
    u: "underline",
    k: "link",
    e: "inlineCode",
  };
  return actions[key] ?? null;
}

function validDate(value: unknown): Date | null {
  if (typeof value !== "number" || !Number.isFinite(value)) return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "Dec 12, 3:45 PM" for the editor's header; "" when there is no usable time. */
export function editorStamp(updatedAt: unknown, createdAt: unknown): string {
  const date = validDate(updatedAt ?? createdAt);
  if (!date) return "";
  return date.toLocaleString("en-US", { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
}

/** "Dec 12" for the notes list; "" when there is no usable time. */
export function listDate(updatedAt: unknown): string {
  const date = validDate(updatedAt);
  return date ? date.toLocaleDateString("en-US", { month: "short", day: "numeric" }) : "";
}
