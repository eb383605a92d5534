// The main window frame end to end: theme sharing between window pages and
// the window buttons reaching the core's window shell.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { useCoreAndBrowser } from "./harness";

interface WindowState {
  exists: boolean;
  visible: boolean;
  minimized: boolean;
  maximized: boolean;
}

const harness = useCoreAndBrowser();

async function openMain(): Promise<Page> {
  const page = await harness.session().newPage(harness.core().url());
  await page.getByRole("heading", { name: "Today" }).waitFor();
  return page;
}

async function mainWindow(): Promise<WindowState> {
  const shell = (await harness.core().shell()) as { windows: Record<string, WindowState> };
  return shell.windows.main;
}

const theme = (page: Page) => page.evaluate(() => document.documentElement.getAttribute("data-theme"));

describe("theme", () => {
  it("reaches a second window page at once and survives a reload", async () => {
    const main = await openMain();
    const other = await harness.session().newPage(harness.core().url("floating_timer"));
    await other.getByTitle("Click to open vyn").waitFor();
    expect(await theme(main)).toBe("light");
    expect(await theme(other)).toBe("light");

    await main.getByTitle("Menu & Options").click();
    await main.getByRole("menuitem", { name: "Settings" }).click();
    const dialog = main.getByRole("dialog", { name: "Settings" });
    await dialog.getByRole("radio", { name: "Dark" }).click();

    expect(await theme(main)).toBe("dark");
    // The other page lives in its own browser context: only the event can reach it.
    await expect.poll(() => theme(other), { timeout: 5_000 }).toBe("dark");
    expect(await other.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);

    await main.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await main.reload();
    await main.getByRole("heading", { name: "Today" }).waitFor();
    expect(await theme(main)).toBe("dark");
  });
});

describe("start at login", () => {
  it("is off at first, follows the switch and shows what the core reports", async () => {
    const main = await openMain();
    const startAtLogin = async () => ((await harness.core().shell()) as { startAtLogin: boolean }).startAtLogin;
    const openSettings = async () => {
      await main.getByTitle("Menu & Options").click();
      await main.getByRole("menuitem", { name: "Settings" }).click();
      return main.getByRole("dialog", { name: "Settings" });
    };
    let dialog = await openSettings();
    const toggle = dialog.getByRole("switch", { name: "Start at login" });
    await expect.poll(() => toggle.isEnabled()).toBe(true);
    expect(await toggle.getAttribute("aria-checked")).toBe("false");
    expect(await startAtLogin()).toBe(false);

    await toggle.click();
    await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("true");
    expect(await startAtLogin()).toBe(true);

    // Turned off behind the dialog's back: the next opening shows it off.
    await main.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await harness.core().invoke("set_start_at_login", { enabled: false });
    dialog = await openSettings();
    await expect.poll(() => dialog.getByRole("switch", { name: "Start at login" }).isEnabled()).toBe(true);
    expect(await dialog.getByRole("switch", { name: "Start at login" }).getAttribute("aria-checked")).toBe("false");
  });
});

describe("window buttons", () => {
  it("reach the core's window shell", async () => {
    const page = await openMain();
    expect(await mainWindow()).toMatchObject({ maximized: false, minimized: false });

    await page.getByRole("button", { name: "Maximize" }).click();
    await page.getByRole("button", { name: "Restore" }).waitFor();
    expect((await mainWindow()).maximized).toBe(true);

    // A double click on the free middle of the title bar toggles back.
    const bar = page.locator("header.title-bar");
    const box = (await bar.boundingBox())!;
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.getByRole("button", { name: "Maximize" }).waitFor();
    expect((await mainWindow()).maximized).toBe(false);

    await page.getByRole("button", { name: "Toggle Mini Floating Timer Window" }).click();
    await expect
      .poll(async () => ((await harness.core().shell()) as { windows: Record<string, WindowState> }).windows.floating_timer.visible)
      .toBe(true);

    await page.getByRole("button", { name: "Minimize" }).click();
    await expect.poll(async () => (await mainWindow()).minimized).toBe(true);

    await page.getByRole("button", { name: "Close" }).click();
    await expect.poll(async () => {
      const state = await mainWindow();
      return !state.exists || !state.visible;
    }).toBe(true);
  });
});

describe("workspace menu", () => {
  it("switches workspaces and keeps the current one when it is chosen again", async () => {
    const page = await openMain();
    const input = page.getByPlaceholder("Add a task or thought...");
    await input.fill("draft kept across the menu");

    const choose = async (entry: string) => {
      await page.getByTitle("Menu & Options").click();
      await page.getByRole("menuitem", { name: entry }).click();
      await page.getByRole("menu").waitFor({ state: "detached" });
    };

    await choose("Today Planner");
    expect(await input.inputValue()).toBe("draft kept across the menu");
    await choose("Future Modules");
    expect(await input.inputValue()).toBe("draft kept across the menu");

    await choose("Notes Workspace");
    await page.locator(".title-context", { hasText: "Notes" }).waitFor();
    expect(await page.getByRole("heading", { name: "Today" }).count()).toBe(0);
    await choose("Clipboard History");
    await page.locator(".title-context", { hasText: "Clipboard History" }).waitFor();

    await choose("Today Planner");
    await page.getByRole("heading", { name: "Today" }).waitFor();
    expect(await page.getByPlaceholder("Add a task or thought...").inputValue()).toBe("");
  });
});
