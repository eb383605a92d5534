// The title bar's window buttons: the window commands first, the shell's own
// operations on this window when a command fails.
import { currentWindow, invoke } from "../../bridge";

export async function minimizeWindow(): Promise<void> {
  try {
    await invoke("minimize_window");
  } catch {
    await currentWindow.minimize().catch((error) => console.error("Failed to minimize window:", error));
  }
}

/** Toggles maximize and returns the new maximized flag, or null when nothing changed. */
export async function toggleMaximizeWindow(maximized: boolean): Promise<boolean | null> {
  try {
    await invoke("toggle_maximize_window");
    return !maximized;
  } catch {
    try {
      if (await currentWindow.isMaximized()) {
        await currentWindow.unmaximize();
        return false;
      }
      await currentWindow.maximize();
      return true;
    } catch (error) {
      console.error("Failed to toggle maximize:", error);
      return null;
    }
  }
}

export async function closeWindow(): Promise<void> {
  try {
    await invoke("close_window");
  } catch {
    await currentWindow.close().catch((error) => console.error("Failed to close window:", error));
  }
}

export function toggleFloatingTimer(): void {
  invoke("toggle_floating_window").catch((error) =>
    console.error("Failed to toggle floating timer:", error),
  );
}
