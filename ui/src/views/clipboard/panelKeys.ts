// The clipboard panel's keys. They act wherever the focus is in the panel,
// the search field included, so they are read from the raw key event.

export type PanelKeyAction =
  | { kind: "close" }
  | { kind: "move"; step: 1 | -1 }
  | { kind: "copy" }
  | { kind: "cycleFilter"; step: 1 | -1 }
  | { kind: "filter"; index: number }
  | { kind: "delete" };

type KeyFields = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey"> & {
  isComposing?: boolean;
};

/** The digit 1 to 7 of a key press, from the key or, under Alt, the key's position. */
function filterDigit(event: KeyFields): number | null {
  const fromKey = /^[1-7]$/.test(event.key) ? Number(event.key) : null;
  if (fromKey !== null) return fromKey;
  // Alt turns digits into other characters on some layouts.
  const match = /^(?:Digit|Numpad)([1-7])$/.exec(event.code);
  return match ? Number(match[1]) : null;
}

export function panelKeyAction(event: KeyFields): PanelKeyAction | null {
  if (event.isComposing) return null;
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  switch (event.key) {
    case "Escape":
      return { kind: "close" };
    case "ArrowDown":
      return plain ? { kind: "move", step: 1 } : null;
    case "ArrowUp":
      return plain ? { kind: "move", step: -1 } : null;
    case "Enter":
      return plain ? { kind: "copy" } : null;
    case "Tab":
      return plain ? { kind: "cycleFilter", step: event.shiftKey ? -1 : 1 } : null;
    case "Delete":
      return plain ? { kind: "delete" } : null;
    case "Backspace":
      return event.ctrlKey && !event.altKey && !event.shiftKey ? { kind: "delete" } : null;
  }
  if ((event.ctrlKey || event.altKey) && !event.shiftKey) {
    const digit = filterDigit(event);
    if (digit !== null) return { kind: "filter", index: digit - 1 };
  }
  return null;
}
