// What Settings says about the two global keys on this desktop, from the
// core's answer to "get_shortcut_setup": nothing where the system gives vyn
// the keys itself, the desktop's own binding where its portal made one, and
// otherwise the one step the person takes (GNOME: vyn adds two custom
// shortcuts; other compositors: lines to copy).

export type KeyBinding = "takenBySystem" | "desktopPortal" | "desktopSettings" | "configurationLines";

export interface ShortcutSetup {
  desktop: string;
  binding: KeyBinding;
  setUp: boolean;
  configurationFile: string | null;
  lines: string[];
}

export const globalKeys = ["Ctrl+Shift+Space", "Ctrl+Shift+V"] as const;

/** The desktop's name in a sentence ("This desktop" when unknown). */
export function desktopName(setup: ShortcutSetup): string {
  return setup.desktop === "" ? "This desktop" : setup.desktop;
}

/** The sentence under the row's label; null where there is nothing to say. */
export function setupHelp(setup: ShortcutSetup): string | null {
  const desktop = desktopName(setup);
  switch (setup.binding) {
    case "takenBySystem":
      return null;
    case "desktopPortal":
      return setup.setUp
        ? `${desktop} binds Ctrl+Shift+Space and Ctrl+Shift+V for vyn; change them in its keyboard shortcut settings`
        : `Waiting for ${desktop} to confirm Ctrl+Shift+Space and Ctrl+Shift+V`;
    case "desktopSettings":
      return setup.setUp
        ? `Ctrl+Shift+Space and Ctrl+Shift+V are custom shortcuts in ${desktop}'s keyboard settings`
        : `${desktop} lets no program take global keys; vyn can add Ctrl+Shift+Space and Ctrl+Shift+V to its custom keyboard shortcuts`;
    case "configurationLines":
      return setup.configurationFile
        ? `${desktop} lets no program take global keys; add these lines to ${setup.configurationFile} and reload it`
        : `${desktop} lets no program take global keys; bind these commands to the keys in its keyboard settings`;
  }
}

/**
 * The text to show and copy for "configurationLines": the lines as given,
 * or, without a file to put them in, each command after its keys.
 */
export function linesToCopy(setup: ShortcutSetup): string {
  if (setup.configurationFile) return setup.lines.join("\n");
  return setup.lines.map((command, index) => `${globalKeys[index] ?? ""}: ${command}`).join("\n");
}
