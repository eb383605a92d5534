import { afterEach, describe, expect, it, vi } from "vitest";
import { createBrowserTransport, labelFromQuery, tokenFromFragment } from "./browser";
import { invoke, listen, onConnected, useTransport } from "./index";
import { EventFanOut, type Envelope, type Transport } from "./transport";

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
    useTransport(fakeTransport({ ok: null }));
    expect(() => onConnected(() => {})()).not.toThrow();
  });
});

function fakeTransport(answer: Envelope): Transport & { fanOut: EventFanOut } {
  const fanOut = new EventFanOut();
  return {
    fanOut,
    label: "main",
    invoke: async () => answer,
    emit: async () => {},
    subscribe: (name, handler) => fanOut.add(name, handler).release,
    windowOp: async () => answer,
    onResized: () => () => {},
  };
}

describe("invoke", () => {
  afterEach(() => vi.restoreAllMocks());

  it("resolves with the result and rejects with the core's error value", async () => {
    useTransport(fakeTransport({ ok: [1, 2] }));
    await expect(invoke("get_tasks")).resolves.toEqual([1, 2]);
    useTransport(fakeTransport({ err: { TaskNotFound: "x" } }));
    await expect(invoke("delete_task", { id: "x" })).rejects.toEqual({ TaskNotFound: "x" });
    useTransport(fakeTransport({ err: "TimerAlreadyRunning" }));
    await expect(invoke("start_timer")).rejects.toBe("TimerAlreadyRunning");
    useTransport(fakeTransport({ bridgeError: "unknown command" }));
    await expect(invoke("nope")).rejects.toThrow("unknown command");
  });
});

describe("listen", () => {
  it("delivers by name until released, each registration on its own", () => {
    const transport = fakeTransport({ ok: null });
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
