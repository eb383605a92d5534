// The settings model and the skipped-copies count against a core whose
// answers the test releases, with events delivered in between.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTransport } from "../bridge";
import { EventFanOut, type Envelope, type Transport } from "../bridge/transport";
import { defaultSettings, parseSettings, SettingsModel } from "./settings";
import { sensitiveSkips, SkippedCaptures } from "./skippedCaptures";

class HeldCore implements Partial<Transport> {
  readonly label = "main";
  readonly fanOut = new EventFanOut();
  readonly calls: Array<[string, object]> = [];
  private readonly pending: Array<(envelope: Envelope) => void> = [];

  invoke(name: string, args: object): Promise<Envelope> {
    this.calls.push([name, args]);
    return new Promise((resolve) => this.pending.push(resolve));
  }
  subscribe(name: string, handler: (payload: unknown) => void) {
    return this.fanOut.add(name, handler).release;
  }
  /** Answers the oldest command still waiting. */
  answer(envelope: Envelope) {
    this.pending.shift()!(envelope);
  }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const off = { history: false, sensitiveContent: true };
const bothOff = { history: false, sensitiveContent: false };

let core: HeldCore;
let windowTarget: EventTarget;

beforeEach(() => {
  core = new HeldCore();
  useTransport(core as unknown as Transport);
  windowTarget = new EventTarget();
  vi.stubGlobal("window", windowTarget);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("parseSettings", () => {
  it("takes only an object with both switches as booleans", () => {
    expect(parseSettings({ history: false, sensitiveContent: true, extra: 1 })).toEqual(off);
    for (const value of [null, "x", {}, { history: "no", sensitiveContent: true }, { history: true }]) {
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
