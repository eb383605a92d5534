// The sync settings model against a core whose answers the test releases.
import { beforeEach, describe, expect, it } from "vitest";
import { useTransport } from "../bridge";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { failureText, lastChangeText, parseSyncStatus, SyncModel, type SyncStatus } from "./sync";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

const status: SyncStatus = {
  folder: "/home/ann/.local/share/com.vyn.productivity/sync",
  defaultFolder: "/home/ann/.local/share/com.vyn.productivity/sync",
  isDefault: true,
  deviceId: "laptopaaaaaaa",
  deviceName: "laptop",
  problem: null,
  devices: [{ deviceId: "desktopbbbbbb", name: "desktop", lastChangeAt: 1765000000000, present: true }],
};

let core: ScriptedCore;
beforeEach(() => {
  core = new ScriptedCore("main", "held");
  useTransport(core);
});

describe("parseSyncStatus", () => {
  it("takes the core's status and nothing else", () => {
    expect(parseSyncStatus(status)).toEqual(status);
    expect(parseSyncStatus({ ...status, extra: 1 })).toEqual(status);
    for (const value of [
      null,
      "x",
      { ...status, folder: 5 },
      { ...status, problem: 1 },
      { ...status, devices: [{ deviceId: "x", name: null, lastChangeAt: "soon", present: true }] },
      { ...status, devices: null },
    ]) {
      expect(parseSyncStatus(value)).toBeNull();
    }
  });
});

describe("lastChangeText", () => {
  it("says when, in en-US, or that nothing came yet", () => {
    expect(lastChangeText(null)).toBe("No changes yet");
    expect(lastChangeText(Date.UTC(2026, 11, 12, 15, 4), "UTC")).toBe("Last change Dec 12, 3:04 PM");
    expect(lastChangeText(Date.UTC(2026, 11, 12, 15, 4), "Asia/Tokyo")).toBe("Last change Dec 13, 12:04 AM");
  });
});

describe("failureText", () => {
  it("takes the AppError's message", () => {
    expect(failureText({ InvalidInput: "The sync folder must be a full path" })).toBe(
      "The sync folder must be a full path",
    );
    expect(failureText("bridge down")).toBe("bridge down");
    expect(failureText(new Error("x"))).toBe("x");
    expect(failureText({ a: 1 })).toBe("Something went wrong");
  });
});

describe("SyncModel", () => {
  it("fetches, then follows sync:changed; a late answer does not undo an event", async () => {
    const model = new SyncModel();
    const release = model.connect();
    expect(core.calls).toEqual([["get_sync_status", {}]]);
    const renamed = { ...status, deviceName: "work laptop" };
    core.fanOut.deliver("sync:changed", renamed);
    core.answer({ ok: status });
    await flush();
    expect(model.status.value).toEqual(renamed);
    core.fanOut.deliver("sync:changed", "not a status");
    expect(model.status.value).toEqual(renamed);
    // The event stream connects again: what was missed meanwhile is asked for.
    core.connect();
    expect(core.named("get_sync_status")).toHaveLength(2);
    const joined = { ...renamed, devices: [...renamed.devices, { ...status.devices[0], deviceId: "thirdcccccccc" }] };
    core.answer({ ok: joined });
    await flush();
    expect(model.status.value).toEqual(joined);
    release();
    core.connect();
    expect(core.named("get_sync_status")).toHaveLength(2);
    core.fanOut.deliver("sync:changed", status);
    expect(model.status.value).toEqual(joined);
  });

  it("passes a refused folder on as its reason and keeps the status", async () => {
    const model = new SyncModel();
    model.connect();
    core.answer({ ok: status });
    await flush();
    const refused = model.useFolder("relative");
    expect(core.calls.at(-1)).toEqual(["set_sync_folder", { folder: "relative" }]);
    core.answer({ err: { InvalidInput: "The sync folder must be a full path" } });
    await expect(refused).rejects.toThrow("The sync folder must be a full path");
    expect(model.status.value).toEqual(status);

    const moved = model.useFolder(null);
    core.answer({ ok: { ...status, isDefault: true } });
    await moved;
    const renaming = model.rename("desk");
    expect(core.calls.at(-1)).toEqual(["set_device_name", { name: "desk" }]);
    core.answer({ ok: { ...status, deviceName: "desk" } });
    await renaming;
    expect(model.status.value?.deviceName).toBe("desk");
  });
});
