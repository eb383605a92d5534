// "Global Keys" in Settings on the desktops the core simulates
// (VYN_SIMULATED_DESKTOP): GNOME's one-step set-up, confirmed before
// anything changes and undone on request; the lines to copy elsewhere; and
// nothing where the system gives vyn the keys itself.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { blocking, scanPage } from "./accessibilitySupport";
import { launchBrowser, startCore, type Core, type Session } from "./harness";

let session: Session;
let core: Core | undefined;
beforeAll(async () => {
  session = await launchBrowser();
});
afterAll(async () => {
  await session.close();
});
afterEach(async () => {
  await core?.stop();
  core = undefined;
});

async function openSettings(desktop?: string): Promise<Page> {
  core = await startCore({}, { env: desktop ? { VYN_SIMULATED_DESKTOP: desktop } : {} });
  const page = await session.newPage(core.url());
  await page.getByRole("heading", { name: "Today" }).waitFor();
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Settings" }).click();
  await page.getByRole("dialog", { name: "Settings" }).waitFor();
  return page;
}

const setUpInCore = async () => ((await core!.shell()) as { desktopShortcutsSetUp: boolean }).desktopShortcutsSetUp;
const focused = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");

describe("global keys in Settings", () => {
  it("on GNOME adds the shortcuts once confirmed and removes them on request", async () => {
    const page = await openSettings("GNOME");
    const dialog = page.getByRole("dialog", { name: "Settings" });
    const section = dialog.getByRole("region", { name: "Global Keys" });
    await expect.poll(() => section.getByText("vyn can add Ctrl+Shift+Space and Ctrl+Shift+V").count()).toBe(1);

    // Cancelled: nothing changes, the focus goes back.
    await section.getByRole("button", { name: "Set up the keyboard shortcuts" }).click();
    await expect.poll(() => focused(page)).toBe("Add the shortcuts");
    await section.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => focused(page)).toBe("Set up the keyboard shortcuts");
    expect(await setUpInCore()).toBe(false);

    await section.getByRole("button", { name: "Set up the keyboard shortcuts" }).click();
    expect(blocking(await scanPage(page)), "accessibility of the confirmation").toEqual([]);
    await section.getByRole("button", { name: "Add the shortcuts" }).click();
    await section.getByRole("button", { name: "Remove the keyboard shortcuts" }).waitFor();
    expect(await setUpInCore()).toBe(true);
    await expect.poll(() => focused(page)).toBe("Remove the keyboard shortcuts");
    expect(await section.getByText("custom shortcuts in GNOME's keyboard settings").count()).toBe(1);

    await section.getByRole("button", { name: "Remove the keyboard shortcuts" }).click();
    await section.getByRole("button", { name: "Set up the keyboard shortcuts" }).waitFor();
    expect(await setUpInCore()).toBe(false);
  });

  it("on sway shows the lines for its configuration and copies them", async () => {
    const page = await openSettings("sway");
    const section = page.getByRole("region", { name: "Global Keys" });
    const lines = section.getByLabel("Lines to copy");
    await expect
      .poll(() => lines.textContent())
      .toBe(
        "bindsym Ctrl+Shift+space exec gapplication action com.vyn.productivity toggle-quick-note\n" +
          "bindsym Ctrl+Shift+v exec gapplication action com.vyn.productivity toggle-clipboard-panel",
      );
    expect(await section.getByText("add these lines to ~/.config/sway/config").count()).toBe(1);
    expect(await section.getByRole("button", { name: "Set up the keyboard shortcuts" }).count()).toBe(0);
    await section.getByRole("button", { name: "Copy the lines" }).click();
    await expect.poll(async () => ((await core!.shell()) as { clipboard: string | null }).clipboard).toBe(
      await lines.textContent(),
    );
    await section.getByRole("button", { name: "Copied" }).waitFor();
    expect(blocking(await scanPage(page)), "accessibility of the lines").toEqual([]);
  });

  it("shows nothing where the system gives vyn the keys", async () => {
    const page = await openSettings();
    await page.getByRole("heading", { name: "Keyboard Shortcuts" }).waitFor();
    expect(await page.getByRole("region", { name: "Global Keys" }).count()).toBe(0);
  });
});
