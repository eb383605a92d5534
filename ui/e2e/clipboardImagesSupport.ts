// Pictures for the image suites, drawn by Chromium itself on a canvas (a
// screenshot-like card with a title in large letters), and copied into the
// simulated system clipboard as another program's PNG would be.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import type { Core } from "./harness";

export interface Picture {
  width: number;
  height: number;
  /** The words drawn large: what text recognition finds. */
  title: string;
  /** The hue of the card's background. */
  hue: number;
}

/** The PNG of `picture`, in base64. */
export async function drawPicture(page: Page, picture: Picture): Promise<string> {
  const url = await page.evaluate(({ width, height, title, hue }) => {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d")!;
    const gradient = context.createLinearGradient(0, 0, width, height);
    gradient.addColorStop(0, `hsl(${hue} 70% 92%)`);
    gradient.addColorStop(1, `hsl(${(hue + 40) % 360} 70% 80%)`);
    context.fillStyle = gradient;
    context.fillRect(0, 0, width, height);
    // A window of sorts, with a title bar and lines of "text".
    context.fillStyle = "#ffffff";
    context.fillRect(width * 0.06, height * 0.12, width * 0.88, height * 0.76);
    context.fillStyle = `hsl(${hue} 40% 35%)`;
    context.fillRect(width * 0.06, height * 0.12, width * 0.88, height * 0.1);
    context.fillStyle = "#111111";
    context.font = `bold ${Math.round(height * 0.16)}px sans-serif`;
    context.fillText(title, width * 0.1, height * 0.45);
    context.fillStyle = "#9ca3af";
    for (let line = 0; line < 3; line++) {
      context.fillRect(width * 0.1, height * (0.58 + line * 0.08), width * (0.6 - line * 0.12), height * 0.03);
    }
    return canvas.toDataURL("image/png");
  }, picture);
  return url.slice(url.indexOf(",") + 1);
}

/** Copies a PNG (base64) into the simulated clipboard, perhaps with text or HTML beside it. */
export async function copyImage(
  core: Core,
  image: string,
  beside: { text?: string; html?: string } = {},
): Promise<void> {
  const response = await fetch(new URL("shell/clipboard", core.base), {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Vyn-Token": core.token },
    body: JSON.stringify({ image, type: "image/png", text: beside.text ?? null, html: beside.html ?? null }),
  });
  if (!response.ok) throw new Error(`shell/clipboard answered ${response.status}`);
}

interface HistoryItem {
  id: string;
  content: string;
  image?: { file: string; width: number; recognizedText: string | null } | null;
}

/**
 * Copies the image and waits until the history holds it as its newest item,
 * with `caption` (the text beside it, unless given).
 */
export async function captureImage(
  core: Core,
  image: string,
  beside: { text?: string; html?: string } = {},
  caption = beside.text ?? "",
): Promise<HistoryItem> {
  await copyImage(core, image, beside);
  let newest: HistoryItem | undefined;
  await expect
    .poll(
      async () => {
        [newest] = await core.invoke<HistoryItem[]>("get_clipboard_history");
        return newest?.image ? newest.content : null;
      },
      { timeout: 10_000 },
    )
    .toBe(caption);
  return newest!;
}

/** Waits until the text in every image of the history has been recognised. */
export async function allRecognised(core: Core): Promise<void> {
  await expect
    .poll(
      async () =>
        (await core.invoke<HistoryItem[]>("get_clipboard_history")).filter(
          (item) => item.image && item.image.recognizedText === null,
        ).length,
      { timeout: 60_000 },
    )
    .toBe(0);
}
