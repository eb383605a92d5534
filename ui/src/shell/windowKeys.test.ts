import { describe, expect, it } from "vitest";
import { windowKeyAction } from "./windowKeys";

const press = (overrides: Partial<KeyboardEvent>) => ({
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  key: "",
  code: "",
  ...overrides,
});

describe("windowKeyAction", () => {
  it.each([
    [{ ctrlKey: true, shiftKey: true, code: "Space", key: " " }, "quickNote"],
    [{ ctrlKey: true, shiftKey: true, key: "Spacebar" }, "quickNote"],
    [{ metaKey: true, shiftKey: true, key: " " }, "quickNote"],
    [{ ctrlKey: true, shiftKey: true, key: "V", code: "KeyV" }, "clipboardPanel"],
    [{ ctrlKey: true, shiftKey: true, key: "v" }, "clipboardPanel"],
    [{ metaKey: true, shiftKey: true, code: "KeyV", key: "Dead" }, "clipboardPanel"],
    [{ ctrlKey: true, key: "v", code: "KeyV" }, null],
    [{ shiftKey: true, key: " ", code: "Space" }, null],
    [{ ctrlKey: true, shiftKey: true, key: "K", code: "KeyK" }, null],
  ])("%j gives %s", (event, expected) => {
    expect(windowKeyAction(press(event as Partial<KeyboardEvent>))).toBe(expected);
  });
});
