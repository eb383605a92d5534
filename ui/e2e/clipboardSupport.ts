// Helpers of the clipboard suites: the simulated system clipboard and the
// clipboard panel's window as the core's headless shell reports them.
import { expect } from "vitest";
import type { Core } from "./harness";

interface ShellState {
  clipboard: string | null;
  windows: Record<string, { visible: boolean }>;
  requests: Array<{ window: string; op: string }>;
}

export async function shellState(core: Core): Promise<ShellState> {
  return (await core.shell()) as ShellState;
}

/** Puts text on the simulated system clipboard, as another program would. */
export async function captureText(core: Core, text: string): Promise<void> {
  const response = await fetch(new URL("shell/clipboard", core.base), {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Vyn-Token": core.token },
    body: JSON.stringify({ text }),
  });
  if (!response.ok) throw new Error(`shell/clipboard answered ${response.status}`);
}

export async function panelShown(core: Core): Promise<boolean> {
  return (await shellState(core)).windows.clipboard_panel.visible;
}

/** Copies the texts one after another, each captured by the core before the next. */
export async function seedHistory(core: Core, texts: string[]): Promise<void> {
  for (const [index, text] of texts.entries()) {
    await captureText(core, text);
    await expect
      .poll(async () => (await core.invoke<unknown[]>("get_clipboard_history")).length, { timeout: 5_000 })
      .toBe(index + 1);
  }
}
