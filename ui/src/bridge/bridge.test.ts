import { afterEach, describe, expect, it, vi } from "vitest";
import { createBrowserTransport, labelFromQuery, tokenFromFragment } from "./browser";
import { invoke, listen, listenOrLog, mediaUrl, onConnected, useTransport } from "./index";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { EventFanOut } from "./transport";

describe("browser address", () => {
  it.each([
    ["#token=abc", "abc"],
    ["token=abc", "abc"],
    ["#token=a%2Bb&x=1", "a+b"],
    ["", ""],
    ["#other=1", ""],
  ])("fragment %j carries token %j", (hash, token) => {
    expect(tokenFromFragment(hash)).toBe(token);
  });

  it.each([
    ["?window=quick_note", "quick_note"],
    ["?window=clipboard_panel&x=1", "clipboard_panel"],
    ["?window=", "main"],
    ["", "main"],
  ])("query %j names window %j", (search, label) => {
    expect(labelFromQuery(search)).toBe(label);
  });
});

describe("picture addresses", () => {
  it("carry the browser host's token in the query, which an image's request can bring", () => {
    useTransport(createBrowserTransport({ hash: "#token=a%2Bb/c", search: "" } as Location));
    expect(mediaUrl("/media/clipboard/x.png")).toBe("/media/clipboard/x.png?token=a%2Bb%2Fc");
  });
});

/** The browser's EventSource, opened by the test. */
class FakeEventSource extends EventTarget {
  static made: FakeEventSource[] = [];
  constructor(readonly url: string) {
    super();
    FakeEventSource.made.push(this);
  }
  /** The stream reaches the core (again). */
  open() {
    this.dispatchEvent(new Event("open"));
  }
}

describe("browser event stream", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    FakeEventSource.made = [];
  });

  it("announces each opening of the stream, reconnections included, until released", () => {
    vi.stubGlobal("EventSource", FakeEventSource);
    const transport = createBrowserTransport({ hash: "#token=abc", search: "" } as Location);
    useTransport(transport);
    const seen: string[] = [];
    const releaseFirst = onConnected(() => seen.push("first"));
    onConnected(() => seen.push("second"));
    listen("tasks:changed", () => {});
    expect(FakeEventSource.made.map((source) => source.url)).toEqual(["/events?token=abc"]);
    const [stream] = FakeEventSource.made;
    stream.open();
    expect(seen).toEqual(["first", "second"]);
    releaseFirst();
    stream.open();
    expect(seen).toEqual(["first", "second", "second"]);
  });

  it("keeps announcing to the others when one listener throws", () => {
    vi.stubGlobal("EventSource", FakeEventSource);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    useTransport(createBrowserTransport({ hash: "#token=abc", search: "" } as Location));
    let calls = 0;
    onConnected(() => {
      throw new Error("boom");
    });
    onConnected(() => calls++);
    FakeEventSource.made[0].open();
    expect(calls).toBe(1);
    expect(error).toHaveBeenCalledTimes(1);
  });

  it("announces nothing for a transport whose events cannot be missed", () => {
    useTransport(new ScriptedCore());
    expect(() => onConnected(() => {})()).not.toThrow();
  });
});

describe("invoke", () => {
  afterEach(() => vi.restoreAllMocks());

  it("resolves with the result and rejects with the core's error value", async () => {
    const core = new ScriptedCore();
    core.answers.set("get_tasks", { ok: [1, 2] });
    core.answers.set("delete_task", { err: { TaskNotFound: "x" } });
    core.answers.set("start_timer", { err: "TimerAlreadyRunning" });
    core.answers.set("nope", { bridgeError: "unknown command" });
    useTransport(core);
    await expect(invoke("get_tasks")).resolves.toEqual([1, 2]);
    await expect(invoke("delete_task", { id: "x" })).rejects.toEqual({ TaskNotFound: "x" });
    await expect(invoke("start_timer", { input: { taskId: "a" } })).rejects.toBe("TimerAlreadyRunning");
    // @ts-expect-error a name the core does not know, sent all the same
    await expect(invoke("nope")).rejects.toThrow("unknown command");
  });
});

describe("listen", () => {
  it("delivers by name until released, each registration on its own", () => {
    const transport = new ScriptedCore();
    useTransport(transport);
    const seen: unknown[] = [];
    const handler = (payload: unknown) => seen.push(payload);
    const releaseFirst = listen("tasks:changed", handler);
    const releaseSecond = listen("tasks:changed", handler);
    transport.fanOut.deliver("tasks:changed", 1);
    transport.fanOut.deliver("timer:tick", 2);
    releaseFirst();
    transport.fanOut.deliver("tasks:changed", 3);
    releaseSecond();
    transport.fanOut.deliver("tasks:changed", 4);
    expect(seen).toEqual([1, 1, 3]);
  });

  it("logs a subscription that fails and answers a release that does nothing", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const broken = new ScriptedCore();
    broken.subscribe = () => {
      throw new Error("no event stream");
    };
    useTransport(broken);
    const release = listenOrLog("tasks:changed", () => {});
    expect(error).toHaveBeenCalledWith("Failed to register tasks:changed listener:", new Error("no event stream"));
    expect(release).not.toThrow();

    const transport = new ScriptedCore();
    useTransport(transport);
    const seen: unknown[] = [];
    const releaseWorking = listenOrLog("tasks:changed", (payload) => seen.push(payload));
    transport.fanOut.deliver("tasks:changed", 1);
    releaseWorking();
    transport.fanOut.deliver("tasks:changed", 2);
    expect(seen).toEqual([1]);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();
  });

  it("keeps delivering to the others when one listener throws", () => {
    const fanOut = new EventFanOut();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    fanOut.add("x", () => {
      throw new Error("boom");
    });
    fanOut.add("x", (payload) => seen.push(payload));
    fanOut.deliver("x", 7);
    expect(seen).toEqual([7]);
    expect(error).toHaveBeenCalledOnce();
  });
});
