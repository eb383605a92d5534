// The shared models against a fake transport and a minimal window.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTransport } from "../bridge";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { TasksModel } from "./tasks";
import { ThemeController } from "./theme";
import { TimerModel } from "./timer";
import { initialTimerState } from "./types";

class FakeElement {
  readonly attributes = new Map<string, string>();
  readonly classes = new Set<string>();
  readonly classList = {
    toggle: (name: string, on: boolean) => (on ? this.classes.add(name) : this.classes.delete(name)),
  };
  setAttribute(name: string, value: string) {
    this.attributes.set(name, value);
  }
}

let core: ScriptedCore;
let storage: Map<string, string>;
let systemDark: boolean;
let root: FakeElement;
let windowTarget: EventTarget;

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  core = new ScriptedCore();
  useTransport(core);
  storage = new Map();
  systemDark = false;
  root = new FakeElement();
  windowTarget = new EventTarget();
  const documentTarget = Object.assign(new EventTarget(), { documentElement: root });
  vi.stubGlobal("window", Object.assign(windowTarget, {
    matchMedia: () => ({
      get matches() {
        return systemDark;
      },
      addEventListener: () => {},
      removeEventListener: () => {},
    }),
  }));
  vi.stubGlobal("document", documentTarget);
  vi.stubGlobal("localStorage", {
    getItem: (key: string) => storage.get(key) ?? null,
    setItem: (key: string, value: string) => storage.set(key, value),
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("TasksModel", () => {
  it("takes arrays from get_tasks and tasks:changed and ignores anything else", async () => {
    vi.useFakeTimers();
    core.answers.set("get_tasks", { ok: [{ id: "a" }] });
    const model = new TasksModel();
    const release = model.connect();
    await vi.advanceTimersByTimeAsync(0);
    expect(model.tasks.value).toEqual([{ id: "a" }]);

    core.fanOut.deliver("tasks:changed", { not: "a list" });
    expect(model.tasks.value).toEqual([{ id: "a" }]);
    core.fanOut.deliver("tasks:changed", [{ id: "b" }]);
    expect(model.tasks.value).toEqual([{ id: "b" }]);

    core.answers.set("get_tasks", { ok: "nonsense" });
    await vi.advanceTimersByTimeAsync(100); // the second fetch at start
    expect(core.calls.filter(([name]) => name === "get_tasks")).toHaveLength(2);
    expect(model.tasks.value).toEqual([{ id: "b" }]);

    core.answers.set("get_tasks", { ok: [] });
    windowTarget.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(0);
    expect(model.tasks.value).toEqual([]);

    release();
    core.fanOut.deliver("tasks:changed", [{ id: "after release" }]);
    expect(model.tasks.value).toEqual([]);
  });

  it("fetches again when the event stream connects, which may have missed a change", async () => {
    core.answers.set("get_tasks", { ok: [] });
    const model = new TasksModel();
    const release = model.connect();
    await flush();
    // A task added before the stream reached the core: its "tasks:changed" never came.
    core.answers.set("get_tasks", { ok: [{ id: "added early" }] });
    core.connect();
    await flush();
    expect(model.tasks.value).toEqual([{ id: "added early" }]);
    release();
    expect(core.connected.size).toBe(0);
  });

  it("logs a failed fetch and keeps the list", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    core.answers.set("get_tasks", { err: { StorageError: "disk" } });
    const model = new TasksModel();
    await model.refresh();
    expect(model.tasks.value).toEqual([]);
    expect(error).toHaveBeenCalledWith("Failed to get tasks:", { StorageError: "disk" });
  });

  it("sends the task commands without touching the list", async () => {
    const model = new TasksModel();
    const input = { title: "t", scheduledTime: null, scheduledDate: "2026-12-14", duration: 60 };
    await model.createTask(input);
    await model.completeTask("a");
    await model.restoreTask("a");
    await model.deleteTask("a");
    expect(core.calls).toEqual([
      ["create_task", { input }],
      ["complete_task", { id: "a" }],
      ["restore_task", { id: "a" }],
      ["delete_task", { id: "a" }],
    ]);
    expect(model.tasks.value).toEqual([]);
  });
});

describe("TimerModel", () => {
  it("starts idle and takes the last arrival of fetches, answers and events", async () => {
    const model = new TimerModel();
    expect(model.timerState.value).toEqual(initialTimerState);
    core.answers.set("get_timer_state", { ok: { ...initialTimerState, status: "paused", remainingSecs: 9 } });
    model.connect();
    await flush();
    expect(model.timerState.value.status).toBe("paused");

    core.fanOut.deliver("timer:tick", { ...initialTimerState, status: "running", remainingSecs: 8 });
    expect(model.timerState.value.remainingSecs).toBe(8);
    core.fanOut.deliver("timer:state_changed", "garbage");
    expect(model.timerState.value.remainingSecs).toBe(8);

    core.answers.set("stop_timer", { ok: initialTimerState });
    await expect(model.stop()).resolves.toEqual(initialTimerState);
    expect(model.timerState.value.status).toBe("idle");

    // A session started elsewhere while the event stream was away.
    core.answers.set("get_timer_state", { ok: { ...initialTimerState, status: "running", remainingSecs: 60 } });
    core.connect();
    await flush();
    expect(model.timerState.value.status).toBe("running");
  });

  it("passes command failures to the caller and keeps its state", async () => {
    const model = new TimerModel();
    core.answers.set("pause_timer", { err: "TimerNotRunning" });
    await expect(model.pause()).rejects.toBe("TimerNotRunning");
    expect(model.timerState.value).toEqual(initialTimerState);
    await model.start({ taskId: "a", duration: 120 }).catch(() => {});
    expect(core.calls.at(-1)).toEqual(["start_timer", { input: { taskId: "a", duration: 120 } }]);
  });
});

describe("ThemeController", () => {
  const applied = () => root.attributes.get("data-theme");

  it("treats an unknown stored value as system and follows the system scheme", () => {
    storage.set("vyn_theme_preference", "purple");
    systemDark = true;
    const theme = new ThemeController();
    theme.connect();
    expect(theme.themePreference.value).toBe("system");
    expect(applied()).toBe("dark");
    expect(root.classes.has("dark")).toBe(true);
  });

  it("stores, applies and announces a chosen preference", () => {
    const theme = new ThemeController();
    theme.connect();
    theme.setThemePreference("dark");
    expect(storage.get("vyn_theme_preference")).toBe("dark");
    expect(applied()).toBe("dark");
    expect(theme.resolvedTheme.value).toBe("dark");
    expect(core.emitted).toEqual([["app:theme_changed", { theme: "dark" }]]);
  });

  it("adopts the event, the storage notice and the stored key on focus without announcing", () => {
    const theme = new ThemeController();
    theme.connect();
    core.fanOut.deliver("app:theme_changed", { theme: "dark" });
    expect(applied()).toBe("dark");
    core.fanOut.deliver("app:theme_changed", { theme: "sepia" });
    expect(theme.themePreference.value).toBe("dark");

    const storageEvent = Object.assign(new Event("storage"), { key: "vyn_theme_preference", newValue: "light" });
    windowTarget.dispatchEvent(storageEvent);
    expect(applied()).toBe("light");

    storage.set("vyn_theme_preference", "dark");
    windowTarget.dispatchEvent(new Event("focus"));
    expect(applied()).toBe("dark");
    storage.set("vyn_theme_preference", "nonsense");
    windowTarget.dispatchEvent(new Event("focus"));
    expect(applied()).toBe("dark");
    expect(core.emitted).toEqual([]);
  });
});
