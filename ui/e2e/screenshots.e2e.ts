// Screenshots of the main window in both themes, written to ui/screenshots/
// for people to look at after a run.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, it } from "vitest";
import type { Page } from "playwright-core";
import { clockIn, coreImplements, useCoreAndBrowser } from "./harness";

const harness = useCoreAndBrowser();
const taskCommands = await coreImplements("get_tasks");
const plannerSuite = describe.skipIf(!taskCommands);

async function openMain(colorScheme: "light" | "dark"): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url(), { colorScheme });
  await page.getByRole("heading", { name: "Today" }).waitFor();
  return page;
}

plannerSuite("screenshots", () => {
  it("shows the planner in the light and the dark theme", async () => {
    const folder = fileURLToPath(new URL("../screenshots/", import.meta.url));
    mkdirSync(folder, { recursive: true });
    const add = (title: string, scheduledTime: string | null, duration: number) =>
      harness.core().invoke("create_task", { input: { title, scheduledTime, scheduledDate: null, duration } });
    await add("Review pull requests", clockIn(harness.core(), -10), 1500);
    await add("Write the weekly report", clockIn(harness.core(), 90), 5400);
    await add("Morning standup", clockIn(harness.core(), -120), 900);
    await add("Read about typography", null, 1800);
    const tasks = await harness.core().invoke<Array<{ id: string; title: string }>>("get_tasks");
    await harness.core().invoke("complete_task", { id: tasks.find((task) => task.title === "Morning standup")!.id });
    await harness.core().invoke("start_timer", {
      input: { taskId: tasks.find((task) => task.title === "Review pull requests")!.id, duration: 1500 },
    });

    for (const scheme of ["light", "dark"] as const) {
      const page = await openMain(scheme);
      await page.getByRole("timer").waitFor();
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: `${folder}main-${scheme}.png` });
      if (scheme === "light") {
        await page.getByTitle("Pick scheduled time").click();
        await page.screenshot({ path: `${folder}time-picker-${scheme}.png` });
        await page.keyboard.press("Escape");
        await page.getByTitle("Menu & Options").click();
        await page.screenshot({ path: `${folder}menu-${scheme}.png` });
        await page.getByRole("menuitem", { name: "Settings" }).click();
        await page.screenshot({ path: `${folder}settings-${scheme}.png` });
      }
    }
  });
});
