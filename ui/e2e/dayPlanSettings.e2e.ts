// The day plan's settings end to end: the reminder switch, the lead time
// and the session-end command, kept by the core and followed by every window.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { useCoreAndBrowser, type Core } from "./harness";

const harness = useCoreAndBrowser();

async function openSettings(core: Core): Promise<{ page: Page; dialog: Locator }> {
  const page = await harness.session().newPage(core.url());
  await page.getByRole("heading", { name: "Today" }).waitFor();
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Settings" }).click();
  const dialog = page.getByRole("dialog", { name: "Settings" });
  await dialog.waitFor();
  return { page, dialog };
}

describe("reminder and session-end settings", () => {
  it("are kept by the core, shown in every window, and a command the core refuses is said", async () => {
    const core = harness.core();
    const { dialog } = await openSettings(core);
    const other = (await openSettings(core)).dialog;
    const reminders = dialog.getByRole("switch", { name: "Reminders" });
    expect(await reminders.getAttribute("aria-checked")).toBe("true");
    expect(await dialog.getByRole("radio", { name: "On time" }).getAttribute("aria-checked")).toBe("true");

    await dialog.getByRole("radio", { name: "10 min", exact: true }).click();
    await expect
      .poll(() => other.getByRole("radio", { name: "10 min", exact: true }).getAttribute("aria-checked"), { timeout: 5_000 })
      .toBe("true");

    const command = dialog.getByLabel("When a session ends, run");
    await command.fill("notify-send 'Focus over'");
    await command.press("Enter");
    await expect
      .poll(() => core.invoke("get_settings"), { timeout: 5_000 })
      .toMatchObject({ reminderLeadMinutes: 10, sessionEndCommand: "notify-send 'Focus over'" });
    await expect.poll(() => other.getByLabel("When a session ends, run").inputValue()).toBe(
      "notify-send 'Focus over'",
    );

    // A quote left open: the core refuses, the field says why and keeps the text.
    await command.fill("say 'unfinished");
    await command.press("Enter");
    await dialog.getByRole("alert").waitFor({ timeout: 5_000 });
    expect(await dialog.getByRole("alert").textContent()).toContain("is not closed");
    expect(await command.inputValue()).toBe("say 'unfinished");
    expect(await core.invoke("get_settings")).toMatchObject({ sessionEndCommand: "notify-send 'Focus over'" });

    // The lead time is one radio group: the arrow keys move the choice.
    await dialog.getByRole("radio", { name: "10 min", exact: true }).press("ArrowRight");
    await expect
      .poll(() => core.invoke("get_settings"), { timeout: 5_000 })
      .toMatchObject({ reminderLeadMinutes: 15 });

    await reminders.click();
    await expect.poll(() => reminders.getAttribute("aria-checked")).toBe("false");
    await expect.poll(() => core.invoke("get_settings"), { timeout: 5_000 }).toMatchObject({ reminders: false });
  });
});

describe("the sync folder in a browser", () => {
  it("is typed in, as the browser host shows no folder dialog", async () => {
    const core = harness.core();
    const { dialog } = await openSettings(core);
    const before = await core.invoke<{ folder: string }>("get_sync_status");
    await dialog.getByRole("button", { name: "Choose another…" }).click();
    const field = dialog.getByLabel("The full path of a folder (it is made if it is missing)");
    await field.waitFor({ timeout: 5_000 });
    expect(await field.inputValue()).toBe(before.folder);

    // Beside the data folder, not inside it.
    const elsewhere = join(core.dataHome, "Shared", "vyn");
    await field.fill(elsewhere);
    await dialog.getByRole("button", { name: "Use this folder" }).click();
    await field.waitFor({ state: "detached", timeout: 5_000 });
    expect(await core.invoke("get_sync_status")).toMatchObject({ folder: elsewhere, isDefault: false });

    await dialog.getByRole("button", { name: "Back to the default" }).click();
    await expect.poll(() => core.invoke("get_sync_status"), { timeout: 5_000 }).toMatchObject({
      folder: before.folder,
      isDefault: true,
    });
  });
});
