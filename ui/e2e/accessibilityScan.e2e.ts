// An axe-core scan of every view in the light and the dark theme, through the
// real core: no violation of impact "serious" or "critical" may remain. The
// findings of each scan are printed, so a run shows what is left.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { useCoreAndBrowser } from "./harness";
import { atMoment, blocking, type Finding, plannedData, plannedTasks, scanPage } from "./accessibilitySupport";

const harness = useCoreAndBrowser();

type Scheme = "light" | "dark";

async function openMain(colorScheme: Scheme): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url(), { colorScheme, ...atMoment });
  await page.getByRole("heading", { name: "Today" }).waitFor();
  await page.getByRole("timer").waitFor();
  await page.evaluate(() => document.fonts.ready);
  return page;
}

async function chooseFromMenu(page: Page, entry: string): Promise<void> {
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: entry }).click();
}

/** Waits until the entrance animations have finished, so colours are final. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== "running"));
}

const report = (view: string, scheme: Scheme, findings: Finding[]) =>
  `${view} (${scheme}): ${
    findings.length === 0
      ? "no violations"
      : findings.map((finding) => `${finding.rule} [${finding.impact}] ×${finding.nodes}`).join(", ")
  }`;

describe("accessibility scan", () => {
  it("finds no serious or critical violation in any view, in either theme", async () => {
    const lines: string[] = [];
    const failures: string[] = [];
    const scan = async (page: Page, view: string, scheme: Scheme) => {
      await settled(page);
      const findings = await scanPage(page);
      lines.push(report(view, scheme, findings));
      for (const finding of blocking(findings)) {
        failures.push(`${view} (${scheme}) ${finding.rule} [${finding.impact}]: ${finding.examples.join(" | ")}`);
      }
    };

    // First run: nothing recorded yet.
    for (const scheme of ["light", "dark"] as const) {
      const empty = await harness.session().newPage(harness.core().url("clipboard_panel"), { colorScheme: scheme, ...atMoment });
      await empty.setViewportSize({ width: 500, height: 420 });
      await empty.getByText("Clipboard is empty").waitFor();
      await scan(empty, "Clipboard panel, empty", scheme);
    }

    await harness.restartCore(plannedData());
    await harness.core().invoke("start_timer", { input: { taskId: plannedTasks[0].id, duration: 1500 } });

    for (const scheme of ["light", "dark"] as const) {
      const main = await openMain(scheme);
      await scan(main, "Today", scheme);

      await main.getByTitle("Menu & Options").click();
      await main.getByRole("menu").waitFor();
      await scan(main, "Workspace menu", scheme);
      await main.keyboard.press("Escape");

      await chooseFromMenu(main, "Settings");
      await main.getByRole("dialog", { name: "Settings" }).waitFor();
      await scan(main, "Settings", scheme);
      await main.keyboard.press("Escape");

      await chooseFromMenu(main, "Focus History");
      await main.getByRole("heading", { name: "Focus" }).waitFor();
      await main.getByText("Completed on earlier days").waitFor();
      await scan(main, "Focus history", scheme);

      await chooseFromMenu(main, "Notes Workspace");
      await main.locator(".wysiwyg-editor h1").waitFor();
      await scan(main, "Notes", scheme);

      await chooseFromMenu(main, "Clipboard History");
      await main.getByRole("heading", { name: "History Workspace" }).waitFor();
      await main.getByText("git rebase -i origin/main").first().waitFor();
      await scan(main, "History overview", scheme);

      await main.getByRole("button", { name: /Recent Activity/ }).click();
      await main.getByRole("heading", { name: "Complete Stream" }).waitFor();
      await scan(main, "History detail", scheme);

      const pill = await harness.session().newPage(harness.core().url("floating_timer"), { colorScheme: scheme, ...atMoment });
      await pill.setViewportSize({ width: 44, height: 20 });
      await pill.getByTitle("Click to open vyn").waitFor();
      await pill.waitForFunction(() => /^\d\d:\d\d$/.test(document.querySelector(".floating-timer-pill")?.textContent ?? ""));
      await pill.waitForFunction(() => document.querySelector(".floating-timer-pill")?.textContent !== "00:00");
      await scan(pill, "Floating timer", scheme);

      const quick = await harness.session().newPage(harness.core().url("quick_note"), { colorScheme: scheme, ...atMoment });
      await quick.setViewportSize({ width: 420, height: 320 });
      await quick.getByRole("textbox", { name: "Quick note text" }).waitFor();
      await scan(quick, "Quick note", scheme);

      const panel = await harness.session().newPage(harness.core().url("clipboard_panel"), { colorScheme: scheme, ...atMoment });
      await panel.setViewportSize({ width: 500, height: 420 });
      await panel.getByRole("option").nth(5).waitFor();
      await scan(panel, "Clipboard panel", scheme);
    }

    console.log(`axe-core scan (${lines.length} views):\n  ${lines.join("\n  ")}`);
    expect(failures, failures.join("\n")).toEqual([]);
  });

  it("runs no animation or transition when the system asks for reduced motion", async () => {
    await harness.restartCore(plannedData());
    const page = await harness.session().newPage(harness.core().url(), atMoment);
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await chooseFromMenu(page, "Settings");
    await page.getByRole("dialog", { name: "Settings" }).waitFor();
    const longest = await page.evaluate(() => {
      let most = 0;
      for (const element of document.querySelectorAll("*")) {
        const style = getComputedStyle(element);
        for (const text of [style.animationDuration, style.transitionDuration]) {
          for (const part of text.split(",")) most = Math.max(most, parseFloat(part) * (part.trim().endsWith("ms") ? 1 : 1000));
        }
      }
      return most;
    });
    expect(longest).toBeLessThanOrEqual(0.001);
  });
});
