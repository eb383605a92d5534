// @vitest-environment happy-dom
// Settings → Sync against a scripted core: "Choose another…" asks the
// desktop's folder dialog, and where the host has none (a browser) the
// typed-in path stays.
import { h, render } from "preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useTransport } from "../../bridge";
import type { SyncFolderChoice, SyncStatus } from "../../models/sync";
import { ScriptedCore } from "../../testSupport/scriptedCore";
import { SyncSection } from "./SyncSection";

const flush = async () => {
  for (let turn = 0; turn < 5; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
};

const home = "/home/ann/.local/share/com.vyn.productivity/sync";
const status: SyncStatus = {
  folder: home,
  defaultFolder: home,
  isDefault: true,
  deviceId: "laptopaaaaaaa",
  deviceName: "laptop",
  problem: null,
  devices: [],
};
const moved: SyncStatus = { ...status, folder: "/home/ann/Sync/vyn", isDefault: false };

let core: ScriptedCore;
let root: HTMLElement;

beforeEach(async () => {
  core = new ScriptedCore("main", "held");
  useTransport(core);
  core.answers.set("get_sync_status", { ok: status });
  core.answers.set("set_sync_folder", { ok: status });
  root = document.createElement("div");
  document.body.append(root);
  render(h(SyncSection, {}), root);
  await flush();
});

afterEach(() => {
  render(null, root);
  root.remove();
});

const button = (name: string) =>
  [...root.querySelectorAll("button")].find((candidate) => candidate.textContent?.trim() === name);
const chooseAnother = () => button("Choose another…")!;
const folderShown = () => root.querySelector(".sync-folder")!.textContent;
const field = () => root.querySelector<HTMLInputElement>("#sync-folder-input");
const alertText = () => root.querySelector('[role="alert"]')?.textContent ?? null;

/** Clicks "Choose another…" and lets the core answer `answer`. */
async function choose(answer: { ok: SyncFolderChoice } | { err: unknown }): Promise<void> {
  chooseAnother().click();
  await flush();
  expect(core.calls.at(-1)?.[0]).toBe("choose_sync_folder");
  core.answer(answer);
  await flush();
}

describe("the sync folder's Choose another…", () => {
  it("uses the folder chosen in the desktop's dialog, and offers the default back", async () => {
    expect(folderShown()).toBe(home);
    expect(button("Back to the default")).toBeUndefined();
    await choose({ ok: { outcome: "chosen", status: moved } });
    expect(folderShown()).toBe("/home/ann/Sync/vyn");
    expect(field()).toBeNull();
    expect(chooseAnother().getAttribute("aria-expanded")).toBe("false");

    button("Back to the default")!.click();
    await flush();
    expect(core.calls.at(-1)).toEqual(["set_sync_folder", { folder: null }]);
    expect(folderShown()).toBe(home);
    expect(button("Back to the default")).toBeUndefined();
  });

  it("changes nothing when the dialog is cancelled, and asks once while it is up", async () => {
    chooseAnother().click();
    await flush();
    chooseAnother().click();
    await flush();
    expect(core.named("choose_sync_folder")).toHaveLength(1);
    core.answer({ ok: { outcome: "cancelled", status } });
    await flush();
    expect(folderShown()).toBe(home);
    expect(field()).toBeNull();
    expect(alertText()).toBeNull();
    // Asked again once the first answered.
    await choose({ ok: { outcome: "cancelled", status } });
    expect(core.named("choose_sync_folder")).toHaveLength(2);
  });

  it("says why a chosen folder cannot be used, and keeps the folder", async () => {
    await choose({ err: { InvalidInput: "The sync folder cannot be inside the notes folder" } });
    expect(alertText()).toBe("The sync folder cannot be inside the notes folder");
    expect(folderShown()).toBe(home);
    expect(field()).toBeNull();
    // The next answer clears it.
    await choose({ ok: { outcome: "cancelled", status } });
    expect(alertText()).toBeNull();
  });

  it("keeps the typed-in path where there is no dialog, and asks for one no more", async () => {
    await choose({ ok: { outcome: "unavailable", status } });
    expect(field()?.value).toBe(home);
    expect(chooseAnother().getAttribute("aria-expanded")).toBe("true");
    expect(root.querySelector('label[for="sync-folder-input"]')?.textContent).toBe(
      "The full path of a folder (it is made if it is missing)",
    );

    // Typed in and used, as before.
    core.answers.set("set_sync_folder", { ok: moved });
    field()!.value = "/home/ann/Sync/vyn";
    field()!.dispatchEvent(new Event("input", { bubbles: true }));
    await flush();
    button("Use this folder")!.click();
    await flush();
    expect(core.calls.at(-1)).toEqual(["set_sync_folder", { folder: "/home/ann/Sync/vyn" }]);
    expect(field()).toBeNull();
    expect(folderShown()).toBe("/home/ann/Sync/vyn");

    // Opened and closed again without another ask.
    chooseAnother().click();
    await flush();
    expect(field()?.value).toBe("/home/ann/Sync/vyn");
    chooseAnother().click();
    await flush();
    expect(field()).toBeNull();
    expect(core.named("choose_sync_folder")).toHaveLength(1);
  });
});
