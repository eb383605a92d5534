import { describe, expect, it } from "vitest";
import { linesToCopy, setupHelp, type ShortcutSetup } from "./shortcutSetup";

const setup = (change: Partial<ShortcutSetup>): ShortcutSetup => ({
  desktop: "",
  binding: "takenBySystem",
  setUp: false,
  configurationFile: null,
  lines: [],
  ...change,
});

describe("the keyboard shortcuts' set-up", () => {
  it("says each desktop's step", () => {
    const cases: Array<[Partial<ShortcutSetup>, string | null]> = [
      [{}, null],
      [{ desktop: "KDE Plasma", binding: "desktopPortal", setUp: true }, "KDE Plasma binds Ctrl+Shift+Space"],
      [{ desktop: "KDE Plasma", binding: "desktopPortal" }, "Waiting for KDE Plasma to confirm"],
      [{ desktop: "GNOME", binding: "desktopSettings" }, "vyn can add Ctrl+Shift+Space and Ctrl+Shift+V"],
      [{ desktop: "GNOME", binding: "desktopSettings", setUp: true }, "custom shortcuts in GNOME's keyboard settings"],
      [
        { desktop: "sway", binding: "configurationLines", configurationFile: "~/.config/sway/config" },
        "add these lines to ~/.config/sway/config",
      ],
      [{ binding: "configurationLines" }, "This desktop lets no program take global keys; bind these commands"],
    ];
    for (const [change, expected] of cases) {
      const help = setupHelp(setup(change));
      if (expected === null) expect(help, JSON.stringify(change)).toBeNull();
      else expect(help, JSON.stringify(change)).toContain(expected);
    }
  });

  it("copies the lines as given, or each command after its keys", () => {
    expect(linesToCopy(setup({ binding: "configurationLines", configurationFile: "~/f", lines: ["a", "b"] }))).toBe(
      "a\nb",
    );
    expect(linesToCopy(setup({ binding: "configurationLines", lines: ["run note", "run panel"] }))).toBe(
      "Ctrl+Shift+Space: run note\nCtrl+Shift+V: run panel",
    );
  });
});
