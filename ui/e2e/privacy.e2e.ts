// The "History" and "Sensitive content" switches end to end: flipped in one
// window, followed by every other window at once and by the next start of
// the core; the clipboard lists say "History paused" while recording is off
// and count the secrets they skipped.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { startCore, useCoreAndBrowser, type Core } from "./harness";
import { captureText, seedHistory } from "./clipboardSupport";

const harness = useCoreAndBrowser();

async function openMain(core: Core): Promise<Page> {
  const page = await harness.session().newPage(core.url());
  await page.getByRole("heading", { name: "Today" }).waitFor();
  return page;
}

async function openSettings(page: Page): Promise<Locator> {
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Settings" }).click();
  const dialog = page.getByRole("dialog", { name: "Settings" });
  await dialog.waitFor();
  return dialog;
}

async function openHistoryWorkspace(page: Page): Promise<void> {
  await page.getByTitle("Menu & Options").click();
  await page.getByRole("menuitem", { name: "Clipboard History" }).click();
  await page.getByRole("heading", { name: "History Workspace" }).waitFor();
}

const checked = (dialog: Locator, name: string) =>
  dialog.getByRole("switch", { name }).getAttribute("aria-checked");

async function expectSwitches(dialog: Locator, history: string, sensitive: string): Promise<void> {
  await expect.poll(() => checked(dialog, "History"), { timeout: 5_000 }).toBe(history);
  await expect.poll(() => checked(dialog, "Sensitive content"), { timeout: 5_000 }).toBe(sensitive);
}

describe("privacy settings", () => {
  it("flipped in one window, reach the others at once and the next start", async () => {
    let core = harness.core();
    const first = await openMain(core);
    const second = await openMain(core);
    const panel = await harness.session().newPage(core.url("clipboard_panel"));
    await panel.getByPlaceholder("Search clipboard stream...").waitFor();

    const firstDialog = await openSettings(first);
    const secondDialog = await openSettings(second);
    await expectSwitches(firstDialog, "true", "true");
    await expectSwitches(secondDialog, "true", "true");
    expect(await panel.getByText("History paused").count()).toBe(0);

    await firstDialog.getByRole("switch", { name: "History" }).click();
    await firstDialog.getByRole("switch", { name: "Sensitive content" }).click();
    await expectSwitches(firstDialog, "false", "false");
    // The other pages live in their own browser contexts: only the core's event reaches them.
    await expectSwitches(secondDialog, "false", "false");
    await panel.getByText("History paused").waitFor({ timeout: 5_000 });
    expect(await core.invoke("get_settings")).toMatchObject({ history: false, sensitiveContent: false, announceMinutes: true });

    // The workspace of the second window says it too.
    await second.keyboard.press("Escape");
    await openHistoryWorkspace(second);
    await second.getByText("History paused").waitFor();

    // A restart over the same data folder: the switches come back as they were left.
    const dataHome = core.dataHome;
    await core.kill();
    core = await startCore({}, { dataHome });
    try {
      const reopened = await openMain(core);
      const dialog = await openSettings(reopened);
      await expectSwitches(dialog, "false", "false");
      const panelAgain = await harness.session().newPage(core.url("clipboard_panel"));
      await panelAgain.getByText("History paused").waitFor();

      // Turned back on here, followed there.
      const other = await openMain(core);
      const otherDialog = await openSettings(other);
      await dialog.getByRole("switch", { name: "History" }).click();
      await dialog.getByRole("switch", { name: "Sensitive content" }).click();
      await expectSwitches(otherDialog, "true", "true");
      await panelAgain.getByText("History paused").waitFor({ state: "detached", timeout: 5_000 });
    } finally {
      await core.stop();
    }
  });

  it("a copied secret is skipped: the panel counts it and lists only the ordinary copies", async () => {
    const core = harness.core();
    const panel = await harness.session().newPage(core.url("clipboard_panel"));
    await panel.getByPlaceholder("Search clipboard stream...").waitFor();

    await seedHistory(core, ["an ordinary line"]);
    await captureText(core, "4111 1111 1111 1111");
    await panel.getByText("1 sensitive copy skipped").waitFor({ timeout: 5_000 });
    await captureText(core, "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----");
    await panel.getByText("2 sensitive copies skipped").waitFor({ timeout: 5_000 });

    await panel.getByText("an ordinary line").waitFor();
    const listed = await panel.getByRole("listbox", { name: "Clipboard history" }).innerText();
    expect(listed).not.toContain("4111");
    expect(listed).not.toContain("PRIVATE KEY");
    expect((await core.invoke<unknown[]>("get_clipboard_history")).length).toBe(1);

    const main = await openMain(core);
    await openHistoryWorkspace(main);
    await main.getByText("2 sensitive copies skipped").waitFor();
  });
});
