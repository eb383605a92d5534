// The clipboard history model against a core whose answers the test releases.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTransport } from "../bridge";
import { ScriptedCore } from "../testSupport/scriptedCore";
import { ClipboardHistory, type ClipboardItem } from "./clipboard";

const item = (id: string, content = id): ClipboardItem => ({ id, content, category: "Text", createdAt: 0 });
const ids = (history: ClipboardHistory) => history.items.value.map((entry) => entry.id);
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

let core: ScriptedCore;

beforeEach(() => {
  core = new ScriptedCore("clipboard_panel", "held");
  useTransport(core);
});

afterEach(() => vi.restoreAllMocks());

describe("ClipboardHistory", () => {
  it("loads the whole history and follows captures, dropping a repeated id", async () => {
    const history = new ClipboardHistory();
    history.connect();
    expect(core.calls).toEqual([["get_clipboard_history", { query: null, category: null }]]);
    core.answer({ ok: [item("b"), item("a"), { id: 5 }] });
    await flush();
    expect(ids(history)).toEqual(["b", "a"]);

    core.fanOut.deliver("clipboard:captured", item("c"));
    core.fanOut.deliver("clipboard:captured", item("a", "a again"));
    core.fanOut.deliver("clipboard:captured", "not an item");
    expect(ids(history)).toEqual(["a", "c", "b"]);
    expect(history.items.value[0].content).toBe("a again");
  });

  it("keeps a capture that arrives before the first answer and is missing from it", async () => {
    const history = new ClipboardHistory();
    history.connect();
    core.fanOut.deliver("clipboard:captured", item("new"));
    core.answer({ ok: [item("old"), item("older")] });
    await flush();
    expect(ids(history)).toEqual(["new", "old", "older"]);

    // A capture the answer already holds is not put in twice.
    const again = new ClipboardHistory();
    again.connect();
    core.fanOut.deliver("clipboard:captured", item("newest"));
    core.answer({ ok: [item("newest"), item("old")] });
    await flush();
    expect(ids(again)).toEqual(["newest", "old"]);
  });

  it("loads again when the event stream connects, keeping captures the new answer lacks", async () => {
    const history = new ClipboardHistory();
    const release = history.connect();
    core.answer({ ok: [item("a")] });
    await flush();

    // Captured while the stream was away: only the new load brings it.
    core.connect();
    expect(core.calls).toHaveLength(2);
    core.fanOut.deliver("clipboard:captured", item("during"));
    core.answer({ ok: [item("missed"), item("a")] });
    await flush();
    expect(ids(history)).toEqual(["during", "missed", "a"]);

    release();
    core.connect();
    expect(core.calls).toHaveLength(2);
  });

  it("logs a failed load and keeps the list", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const history = new ClipboardHistory();
    history.connect();
    core.answer({ err: "poisoned lock: another task failed inside" });
    await flush();
    expect(ids(history)).toEqual([]);
    expect(log).toHaveBeenCalledWith("Failed to load clipboard history:", "poisoned lock: another task failed inside");
  });

  it("drops an entry or the whole list only after the core agreed", async () => {
    const history = new ClipboardHistory();
    history.connect();
    core.answer({ ok: [item("b"), item("a")] });
    await flush();

    const failed = history.remove("a");
    core.answer({ err: "Failed to write clipboard data: disk full" });
    await expect(failed).rejects.toBe("Failed to write clipboard data: disk full");
    expect(ids(history)).toEqual(["b", "a"]);

    const removed = history.remove("a");
    expect(ids(history)).toEqual(["b", "a"]);
    core.answer({ ok: true });
    await removed;
    expect(ids(history)).toEqual(["b"]);

    const cleared = history.clear();
    core.answer({ ok: null });
    await cleared;
    expect(ids(history)).toEqual([]);
    expect(core.calls.slice(1)).toEqual([
      ["delete_clipboard_item", { id: "a" }],
      ["delete_clipboard_item", { id: "a" }],
      ["clear_clipboard_history", {}],
    ]);
  });

  it("copies the full content and says whether the panel should close", () => {
    const history = new ClipboardHistory();
    void history.copy(item("x", "  full\ntext "), false);
    expect(core.calls).toEqual([["copy_to_clipboard", { content: "  full\ntext ", closePanel: false }]]);
  });

  it("takes recognised text in place and drops what the core dropped", async () => {
    const history = new ClipboardHistory();
    history.connect();
    const image = (recognizedText: string | null): ClipboardItem => ({
      ...item("picture", ""),
      category: "Images",
      image: { file: `${"a".repeat(64)}.png`, width: 4, height: 3, bytes: 9, thumbnailBytes: 9, recognizedText },
    });
    core.answer({ ok: [item("text"), image(null), item("old")] });
    await flush();
    core.fanOut.deliver("clipboard:recognized", image("Quarterly report"));
    expect(ids(history)).toEqual(["text", "picture", "old"]);
    expect(history.items.value[1].image?.recognizedText).toBe("Quarterly report");
    core.fanOut.deliver("clipboard:removed", { ids: ["picture", "old", "unknown"] });
    core.fanOut.deliver("clipboard:removed", { ids: "not a list" });
    expect(ids(history)).toEqual(["text"]);
  });

  it("copies a picture back by its item, a text by its content", async () => {
    const history = new ClipboardHistory();
    void history.copy({ ...item("p", ""), image: { file: "x", width: 1, height: 1, bytes: 1, thumbnailBytes: 1, recognizedText: null } }, true);
    void history.copy(item("t", "words"), false);
    expect(core.calls).toEqual([
      ["copy_clipboard_image", { id: "p", closePanel: true }],
      ["copy_to_clipboard", { content: "words", closePanel: false }],
    ]);
  });
});
