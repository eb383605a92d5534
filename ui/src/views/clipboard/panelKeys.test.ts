import { describe, expect, it } from "vitest";
import { panelKeyAction } from "./panelKeys";

type Press = Partial<Parameters<typeof panelKeyAction>[0]> & { key: string };

function press(fields: Press) {
  return panelKeyAction({
    code: "",
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    metaKey: false,
    ...fields,
  });
}

describe("panelKeyAction", () => {
  it.each<[Press, ReturnType<typeof panelKeyAction>]>([
    [{ key: "Escape" }, { kind: "close" }],
    [{ key: "ArrowDown" }, { kind: "move", step: 1 }],
    [{ key: "ArrowUp" }, { kind: "move", step: -1 }],
    [{ key: "Enter" }, { kind: "copy" }],
    [{ key: "Tab" }, { kind: "cycleFilter", step: 1 }],
    [{ key: "Tab", shiftKey: true }, { kind: "cycleFilter", step: -1 }],
    [{ key: "3", code: "Digit3", ctrlKey: true }, { kind: "filter", index: 2 }],
    [{ key: "1", code: "Digit1", altKey: true }, { kind: "filter", index: 0 }],
    [{ key: "¡", code: "Digit1", altKey: true }, { kind: "filter", index: 0 }],
    [{ key: "6", code: "Numpad6", ctrlKey: true }, { kind: "filter", index: 5 }],
    [{ key: "Delete" }, { kind: "delete" }],
    [{ key: "Backspace", ctrlKey: true }, { kind: "delete" }],
    // Keys that type into the search field.
    [{ key: "Backspace" }, null],
    [{ key: "3", code: "Digit3" }, null],
    [{ key: "7", code: "Digit7", ctrlKey: true }, { kind: "filter", index: 6 }],
    [{ key: "8", code: "Digit8", ctrlKey: true }, null],
    [{ key: "a", code: "KeyA" }, null],
    [{ key: "ArrowLeft" }, null],
    [{ key: "V", code: "KeyV", ctrlKey: true, shiftKey: true }, null],
    [{ key: "Enter", isComposing: true }, null],
  ])("%j gives %j", (fields, expected) => {
    expect(press(fields)).toEqual(expected);
  });
});
