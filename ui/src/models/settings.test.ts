// The settings model and the skipped-copies count against a core whose
// answers the test releases, with events delivered in between.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTransport } from "../bridge";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { defaultSettings, parseSettings, SettingsModel } from "./settings";
import { sensitiveSkips, SkippedCaptures } from "./skippedCaptures";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const off = { history: false, sensitiveContent: true, announceMinutes: true };
const bothOff = { history: false, sensitiveContent: false, announceMinutes: true };

let core: ScriptedCore;
let windowTarget: EventTarget;

beforeEach(() => {
  core = new ScriptedCore("main", "held");
  useTransport(core);
  windowTarget = new EventTarget();
  vi.stubGlobal("window", windowTarget);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("parseSettings", () => {
  it("takes only an object with the switches as booleans", () => {
    expect(parseSettings({ history: false, sensitiveContent: true, extra: 1 })).toEqual(off);
    expect(parseSettings({ history: true, sensitiveContent: true, announceMinutes: false })).toEqual({
      history: true,
      sensitiveContent: true,
      announceMinutes: false,
    });
    for (const value of [
      null,
      "x",
      {},
      { history: "no", sensitiveContent: true },
      { history: true },
      { history: true, sensitiveContent: true, announceMinutes: "off" },
    ]) {
      expect(parseSettings(value)).toBeNull();
    }
  });
});

describe("parseSettings of the day plan's settings", () => {
  it("takes the reminder and session-end settings when they have their types, and leaves others out", () => {
    expect(
      parseSettings({ ...off, reminders: false, reminderLeadMinutes: 10, sessionEndCommand: "hook --end" }),
    ).toEqual({ ...off, reminders: false, reminderLeadMinutes: 10, sessionEndCommand: "hook --end" });
    const odd = parseSettings({ ...off, reminders: "no", reminderLeadMinutes: 7, sessionEndCommand: 3 });
    expect(odd).toEqual(off);
    expect(odd).not.toHaveProperty("reminderLeadMinutes");
  });
});

describe("SettingsModel", () => {
  it("starts with both switches on, then shows the core's answer and every change event", async () => {
    const model = new SettingsModel();
    model.connect();
    expect(model.settings.value).toEqual(defaultSettings);
    expect(model.loaded.value).toBe(false);
    expect(core.calls).toEqual([["get_settings", {}]]);
    core.answer({ ok: off });
    await flush();
    expect(model.settings.value).toEqual(off);
    expect(model.loaded.value).toBe(true);

    core.fanOut.deliver("settings:changed", bothOff);
    expect(model.settings.value).toEqual(bothOff);
    core.fanOut.deliver("settings:changed", "not settings");
    expect(model.settings.value).toEqual(bothOff);
  });

  it("drops a fetch answer that a change event overtook, and asks again on focus", async () => {
    const model = new SettingsModel();
    const release = model.connect();
    core.fanOut.deliver("settings:changed", bothOff);
    core.answer({ ok: defaultSettings }); // read before the change
    await flush();
    expect(model.settings.value).toEqual(bothOff);

    windowTarget.dispatchEvent(new Event("focus"));
    expect(core.calls.at(-1)).toEqual(["get_settings", {}]);
    core.answer({ ok: off });
    await flush();
    expect(model.settings.value).toEqual(off);

    release();
    windowTarget.dispatchEvent(new Event("focus"));
    core.fanOut.deliver("settings:changed", defaultSettings);
    expect(core.calls.filter(([name]) => name === "get_settings")).toHaveLength(2);
    expect(model.settings.value).toEqual(off);
  });

  it("changes a switch only when the core agreed", async () => {
    const model = new SettingsModel();
    model.connect();
    core.answer({ ok: defaultSettings });
    await flush();

    const failed = model.update({ history: false });
    expect(core.calls.at(-1)).toEqual(["update_settings", { input: { history: false } }]);
    expect(model.settings.value).toEqual(defaultSettings);
    core.answer({ err: { StorageError: "Failed to write settings: disk full" } });
    await expect(failed).rejects.toEqual({ StorageError: "Failed to write settings: disk full" });
    expect(model.settings.value).toEqual(defaultSettings);

    const changed = model.update({ history: false });
    core.answer({ ok: off });
    await changed;
    expect(model.settings.value).toEqual(off);
  });

  it("keeps a change event that came before the answer to its own update", async () => {
    const model = new SettingsModel();
    model.connect();
    core.answer({ ok: defaultSettings });
    await flush();
    const changed = model.update({ history: false });
    // Another window turned sensitive content off right after.
    core.fanOut.deliver("settings:changed", off);
    core.fanOut.deliver("settings:changed", bothOff);
    core.answer({ ok: off });
    await changed;
    expect(model.settings.value).toEqual(bothOff);
  });

  it("logs a failed fetch and keeps what it shows", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const model = new SettingsModel();
    model.connect();
    core.answer({ err: { Internal: "Settings mutex poisoned" } });
    await flush();
    expect(model.settings.value).toEqual(defaultSettings);
    expect(model.loaded.value).toBe(false);
    expect(log).toHaveBeenCalledWith("Failed to get settings:", { Internal: "Settings mutex poisoned" });
  });
});

describe("SettingsModel start at login", () => {
  it("is unknown until the core answers, each time it is read", async () => {
    const model = new SettingsModel();
    const read = model.readStartAtLogin();
    expect(model.startAtLogin.value).toBeNull();
    core.answer({ ok: true });
    await read;
    expect(model.startAtLogin.value).toBe(true);

    const again = model.readStartAtLogin();
    expect(model.startAtLogin.value).toBeNull();
    core.answer({ ok: false });
    await again;
    expect(model.startAtLogin.value).toBe(false);
    expect(core.calls).toEqual([
      ["get_start_at_login", {}],
      ["get_start_at_login", {}],
    ]);
  });

  it("shows the core's answer to a change, and after a failed change what is there", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const model = new SettingsModel();
    const changed = model.setStartAtLogin(true);
    expect(model.startAtLoginBusy.value).toBe(true);
    core.answer({ ok: true });
    await changed;
    expect(model.startAtLogin.value).toBe(true);
    expect(model.startAtLoginBusy.value).toBe(false);

    const failed = model.setStartAtLogin(false);
    core.answer({ err: { StorageError: "Failed to write the autostart entry: read-only" } });
    await flush();
    expect(model.startAtLoginBusy.value).toBe(true);
    core.answer({ ok: true });
    await failed;
    expect(model.startAtLogin.value).toBe(true);
    expect(model.startAtLoginBusy.value).toBe(false);
    expect(core.calls).toEqual([
      ["set_start_at_login", { enabled: true }],
      ["set_start_at_login", { enabled: false }],
      ["get_start_at_login", {}],
    ]);
    expect(log).toHaveBeenCalledWith("Failed to change start at login:", {
      StorageError: "Failed to write the autostart entry: read-only",
    });
  });
});

describe("SkippedCaptures", () => {
  it("reads the count only, and never goes back to a smaller one", async () => {
    expect(sensitiveSkips({ sensitive: 2 })).toBe(2);
    for (const value of [null, 3, { sensitive: -1 }, { sensitive: 1.5 }, { sensitive: "2" }]) {
      expect(sensitiveSkips(value)).toBeNull();
    }

    const skipped = new SkippedCaptures();
    skipped.connect();
    expect(core.calls).toEqual([["get_skipped_captures", {}]]);
    core.fanOut.deliver("clipboard:skipped", { sensitive: 2 });
    core.answer({ ok: { sensitive: 1 } }); // read before the last skip
    await flush();
    expect(skipped.sensitive.value).toBe(2);
    core.fanOut.deliver("clipboard:skipped", { sensitive: 3 });
    expect(skipped.sensitive.value).toBe(3);
  });
});
