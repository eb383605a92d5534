// Screenshots of the clipboard panel, the history workspace and the floating
// timer in both themes, written to ui/screenshots/ for people to look at.
// The panel and the pill are shot without a page background, as their
// transparent windows show them.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, it } from "vitest";
import { useCoreAndBrowser } from "./harness";
import { seedHistory } from "./clipboardSupport";

const harness = useCoreAndBrowser();
const folder = fileURLToPath(new URL("../screenshots/", import.meta.url));

const samples = [
  "Dear Sam,\nthanks for the review. Best regards, Alex",
  "docker compose up -d --build",
  "https://www.example.com/guides/getting-started?ref=vyn",
  "Explain the difference between a mutex and a semaphore with a short example",
  "Meeting notes: ship the clipboard panel on Monday,\nthen polish the history workspace.",
  "git commit -m \"Clipboard panel\"",
];

describe("screenshots", () => {
  it("shows the clipboard views and the floating timer in the light and the dark theme", async () => {
    mkdirSync(folder, { recursive: true });
    const core = harness.core();
    await seedHistory(core, samples);
    const task = await core.invoke<{ id: string }>("create_task", {
      input: { title: "Focus", scheduledTime: null, scheduledDate: null, duration: 1500 },
    });
    await core.invoke("start_timer", { input: { taskId: task.id, duration: 1500 } });

    for (const scheme of ["light", "dark"] as const) {
      const panel = await harness.session().newPage(core.url("clipboard_panel"), { colorScheme: scheme });
      await panel.setViewportSize({ width: 500, height: 420 });
      await panel.getByRole("option").nth(samples.length - 1).waitFor();
      await panel.keyboard.press("ArrowDown");
      await panel.evaluate(() => document.fonts.ready);
      await panel.screenshot({ path: `${folder}clipboard-panel-${scheme}.png`, omitBackground: true });

      const pill = await harness.session().newPage(core.url("floating_timer"), { colorScheme: scheme });
      await pill.setViewportSize({ width: 44, height: 20 });
      await pill.getByTitle("Click to open vyn").waitFor();
      await pill.evaluate(() => document.fonts.ready);
      await pill.screenshot({ path: `${folder}floating-timer-${scheme}.png`, omitBackground: true });

      const main = await harness.session().newPage(core.url(), { colorScheme: scheme });
      await main.getByTitle("Menu & Options").click();
      await main.getByRole("menuitem", { name: "Clipboard History" }).click();
      await main.getByText(`${samples.length} captures recorded`).waitFor();
      await main.evaluate(() => document.fonts.ready);
      await main.screenshot({ path: `${folder}history-overview-${scheme}.png` });
      await main.setViewportSize({ width: 1280, height: 800 });
      await main.screenshot({ path: `${folder}history-overview-wide-${scheme}.png` });
      await main.setViewportSize({ width: 1000, height: 720 });
      await main.locator("button.history-card", { hasText: "Recent Activity" }).click();
      await main.getByRole("heading", { name: "Complete Stream" }).waitFor();
      await main.locator(".history-entry").nth(1).hover();
      await main.screenshot({ path: `${folder}history-detail-${scheme}.png` });
    }
  });
});
