// @vitest-environment happy-dom
// The notes model against a scripted core: autosave timing, flushes before a
// switch, and the orders of answers that could put text in the wrong note.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTransport } from "../bridge";
import type { Envelope } from "../bridge/transport";
import { type Handler, ScriptedCore } from "../testSupport/scriptedCore";
import { fileNote, NotesModel, type Note, type NoteMetadata } from "./notes";

const note = (id: string, content = "", title = id): Note => ({
  id,
  title,
  content,
  createdAt: 1,
  updatedAt: 1,
});
const meta = (id: string): NoteMetadata => ({ id, title: id, updatedAt: 1 });

let core: ScriptedCore;
let model: NotesModel;
let list: NoteMetadata[];

/** Lets every settled promise run, without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  core = new ScriptedCore();
  useTransport(core);
  list = [meta("a"), meta("b")];
  core.handlers.set("list_notes", () => ({ ok: list }));
  core.handlers.set("read_note", (args) => ({ ok: note(String(args.id), `text of ${args.id}`) }));
  model = new NotesModel();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("NotesModel", () => {
  it("loads the list, opens the first note and follows notes:changed", async () => {
    const release = model.start();
    expect(model.isLoading.value).toBe(true);
    await settle();
    expect(model.isLoading.value).toBe(false);
    expect(model.activeNote.value?.content).toBe("text of a");
    core.fanOut.deliver("notes:changed", [meta("c")]);
    expect(model.notes.value.map((entry) => entry.id)).toEqual(["c"]);
    core.fanOut.deliver("notes:changed", null);
    expect(model.notes.value).toEqual([]);
    release();
    core.fanOut.deliver("notes:changed", [meta("d")]);
    expect(model.notes.value).toEqual([]);
  });

  it("saves only the last edit, once, 400 ms after it", async () => {
    model.start();
    await settle();
    model.edit("a", "one");
    await vi.advanceTimersByTimeAsync(300);
    model.edit("a title", "two");
    await vi.advanceTimersByTimeAsync(399);
    expect(core.named("update_note")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.named("update_note")).toEqual([{ input: { id: "a", title: "a title", content: "two", baseUpdatedAt: 1 } }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(core.named("update_note")).toHaveLength(1);
    expect(model.activeNote.value).toMatchObject({ title: "a title", content: "two" });
  });

  it("saves the open note's last text before opening or creating another", async () => {
    core.handlers.set("create_note", () => ({ ok: note("new") }));
    model.start();
    await settle();
    model.edit("a", "typed in a");
    await model.createNote();
    expect(core.calls.map(([name]) => name)).toEqual([
      "list_notes",
      "read_note",
      "update_note",
      "create_note",
      "list_notes",
    ]);
    expect(core.named("update_note")).toEqual([{ input: { id: "a", title: "a", content: "typed in a", baseUpdatedAt: 1 } }]);
    expect(core.named("create_note")).toEqual([{ input: { title: "Untitled Note", content: "" } }]);
    expect(model.activeNote.value?.id).toBe("new");
    await vi.advanceTimersByTimeAsync(1000);
    expect(core.named("update_note")).toHaveLength(1);

    model.edit("new", "typed in new");
    await model.openNote("b");
    expect(core.named("update_note")[1]).toEqual({ input: { id: "new", title: "new", content: "typed in new", baseUpdatedAt: 1 } });
    expect(model.activeNote.value?.id).toBe("b");
  });

  it("files a note without opening it, and rejects with the core's error", async () => {
    core.handlers.set("create_note", (args) => ({ ok: note("quick", (args.input as { content: string }).content) }));
    model.start();
    await settle();
    await expect(fileNote("Groceries", "- milk")).resolves.toMatchObject({ id: "quick", content: "- milk" });
    expect(core.named("create_note")).toEqual([{ input: { title: "Groceries", content: "- milk" } }]);
    expect(model.activeNote.value?.id).toBe("a");
    core.handlers.set("create_note", () => ({ err: { StorageError: "disk full" } }));
    await expect(fileNote("Later", "text")).rejects.toEqual({ StorageError: "disk full" });
  });

  it("keeps an edit typed while the previous save was on its way", async () => {
    let answerSave: (envelope: Envelope) => void = () => {};
    core.handlers.set("update_note", () => new Promise<Envelope>((resolve) => (answerSave = resolve)));
    model.start();
    await settle();
    model.edit("a", "first");
    await vi.advanceTimersByTimeAsync(400);
    model.edit("a", "second");
    answerSave({ ok: null });
    await vi.advanceTimersByTimeAsync(400);
    expect(core.named("update_note").map((args) => (args.input as { content: string }).content)).toEqual([
      "first",
      "second",
    ]);
  });

  it("keeps a failed save pending for the next change", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    core.handlers.set("update_note", () => ({ err: { StorageError: "disk full" } }));
    model.start();
    await settle();
    model.edit("a", "kept");
    await vi.advanceTimersByTimeAsync(400);
    expect(console.error).toHaveBeenCalledWith("Failed to auto-save note:", { StorageError: "disk full" });
    core.handlers.delete("update_note");
    await model.openNote("b");
    expect(core.named("update_note").at(-1)).toEqual({ input: { id: "a", title: "a", content: "kept", baseUpdatedAt: 1 } });
  });

  it("tells of every failed save, for the workspace to announce", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    core.handlers.set("update_note", () => ({ err: { StorageError: "disk full" } }));
    model.start();
    await settle();
    expect(model.saveFailure.value).toBeNull();
    model.edit("Plans", "one");
    await vi.advanceTimersByTimeAsync(400);
    expect(model.saveFailure.value).toEqual({ title: "Plans", kept: true, count: 1 });
    model.edit("Plans", "two");
    await vi.advanceTimersByTimeAsync(400);
    expect(model.saveFailure.value).toEqual({ title: "Plans", kept: true, count: 2 });
    // A flush before another note opens counts too, and keeps the edit.
    model.edit("Plans", "three");
    await model.openNote("b");
    expect(model.saveFailure.value).toEqual({ title: "Plans", kept: true, count: 3 });
  });

  it("never loses an edit whose save failed as the user left the note", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    core.handlers.set("read_note", (args) => ({ ok: note(args.id as string, `stored ${args.id}`) }));
    let diskFull = true;
    core.handlers.set("update_note", () => (diskFull ? { err: { StorageError: "disk full" } } : { ok: null }));
    model.start();
    await settle();
    for (const leave of ["flush", "failed autosave"]) {
      core.calls.length = 0;
      diskFull = true;
      await model.openNote("a");
      model.edit("a", `typed before ${leave}`);
      if (leave === "failed autosave") await vi.advanceTimersByTimeAsync(400);
      await model.openNote("b");
      // Coming back while the disk is still full shows the typed text, not the stored one.
      await model.openNote("a");
      expect(model.activeNote.value?.content).toBe(`typed before ${leave}`);
      await model.openNote("b");
      // Once saving works again the kept text reaches the core, with no typing.
      diskFull = false;
      await vi.advanceTimersByTimeAsync(60_000);
      const sent = core.named("update_note").map((args) => args.input as { id: string; content: string });
      expect(sent.at(-1)).toMatchObject({ id: "a", content: `typed before ${leave}` });
      const after = sent.length;
      await vi.advanceTimersByTimeAsync(120_000);
      expect(core.named("update_note")).toHaveLength(after);
    }
  });

  it("saves an edit after the workspace is left", async () => {
    const release = model.start();
    await settle();
    model.edit("a", "last words");
    release();
    await vi.advanceTimersByTimeAsync(400);
    expect(core.named("update_note")).toEqual([{ input: { id: "a", title: "a", content: "last words", baseUpdatedAt: 1 } }]);
  });

  it("saves at once when the window is hidden or closed", async () => {
    model.start();
    await settle();
    model.edit("a", "before hiding");
    window.dispatchEvent(new Event("pagehide"));
    await settle();
    expect(core.named("update_note")).toEqual([{ input: { id: "a", title: "a", content: "before hiding", baseUpdatedAt: 1 } }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(core.named("update_note")).toHaveLength(1);
  });

  it("keeps a note created or opened before the first list arrived", async () => {
    core.handlers.set("create_note", () => ({ ok: note("new") }));
    for (const chooseFirst of [() => model.createNote(), () => model.openNote("b")]) {
      model = new NotesModel();
      // Only the first list is slow: the one asked for when the workspace opens.
      let answerFirstList = () => {};
      core.handlers.set("list_notes", () => {
        core.handlers.set("list_notes", () => ({ ok: list }));
        return new Promise<Envelope>((resolve) => (answerFirstList = () => resolve({ ok: list })));
      });
      model.start();
      await settle();
      await chooseFirst();
      answerFirstList();
      await settle();
      expect(model.activeNote.value?.id).not.toBe("a");
      expect(model.activeNote.value?.id).toBe(model.activeNoteId.value);
    }
  });

  it("keeps a note created while the first list was on its way, whatever order the answers take", async () => {
    // Each answer waits until the test lets it go; answers let go together
    // reach the model in the same turn of the event loop.
    const waiting = new Map<string, Array<() => void>>();
    const held = (name: string, answer: (args: Record<string, unknown>) => Envelope): Handler => (args) =>
      new Promise<Envelope>((resolve) => {
        const queue = waiting.get(name) ?? [];
        queue.push(() => resolve(answer(args)));
        waiting.set(name, queue);
      });
    const release = (name: string) => waiting.get(name)?.shift()?.();
    const orders: Array<Array<Array<string>>> = [
      [["create_note"], ["list_notes", "list_notes"]],
      [["create_note"], ["list_notes"], ["list_notes"]],
      [["list_notes"], ["create_note"], ["list_notes"]],
      [["create_note", "list_notes"], ["list_notes"]],
    ];
    for (const order of orders) {
      waiting.clear();
      model = new NotesModel();
      core.handlers.set("list_notes", held("list_notes", () => ({ ok: [...list, meta("new")] })));
      core.handlers.set("create_note", held("create_note", () => ({ ok: note("new") })));
      core.handlers.set("read_note", held("read_note", (args) => ({ ok: note(String(args.id)) })));
      model.start();
      await settle();
      const created = model.createNote();
      await settle();
      for (const step of order) {
        for (const name of step) release(name);
        await settle();
        while ((waiting.get("read_note")?.length ?? 0) > 0) release("read_note");
        await settle();
      }
      await created;
      expect(model.activeNoteId.value, order.join(" | ")).toBe("new");
      expect(model.activeNote.value?.id, order.join(" | ")).toBe("new");
    }
  });

  it("drops a read answer for a note that is no longer the one asked for", async () => {
    const answers: Array<() => void> = [];
    model.start();
    await settle();
    core.handlers.set(
      "read_note",
      (args) => new Promise<Envelope>((resolve) => answers.push(() => resolve({ ok: note(String(args.id)) }))),
    );
    const first = model.openNote("b");
    await settle();
    const second = model.openNote("a");
    await settle();
    answers[1]();
    answers[0]();
    await Promise.all([first, second]);
    expect(model.activeNoteId.value).toBe("a");
    expect(model.activeNote.value?.id).toBe("a");
  });

  it("opens the next note after deleting the open one, or none after the last", async () => {
    model.start();
    await settle();
    model.edit("a", "unsaved");
    list = [meta("b")];
    await model.deleteNote("a");
    expect(model.activeNote.value?.id).toBe("b");
    await vi.advanceTimersByTimeAsync(1000);
    expect(core.named("update_note")).toEqual([]);
    list = [];
    await model.deleteNote("b");
    expect(model.activeNoteId.value).toBeNull();
    expect(model.activeNote.value).toBeNull();
  });

  it("renames, sends nothing for a blank title and keeps a waiting save from undoing it", async () => {
    core.handlers.set("rename_note", (args) => {
      const input = args.input as { id: string; newTitle: string };
      return { ok: note(input.id, "text on disk", input.newTitle.trim()) };
    });
    model.start();
    await settle();
    await model.renameNote("a", "   ");
    expect(core.named("rename_note")).toEqual([]);
    model.edit("a", "typed");
    await model.renameNote("a", "  Better  ");
    expect(model.activeNote.value).toMatchObject({ title: "Better", content: "typed" });
    await vi.advanceTimersByTimeAsync(400);
    expect(core.named("update_note")).toEqual([{ input: { id: "a", title: "Better", content: "typed", baseUpdatedAt: 1 } }]);
  });

  it("searches 150 ms after typing and clears at once", async () => {
    core.handlers.set("search_notes", (args) => ({
      ok: [{ id: "a", title: "a", snippet: `...${args.query}...`, updatedAt: 1 }],
    }));
    model.start();
    await settle();
    model.setSearchQuery("wor");
    model.setSearchQuery("word");
    await vi.advanceTimersByTimeAsync(149);
    expect(core.named("search_notes")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.named("search_notes")).toEqual([{ query: "word" }]);
    expect(model.searchResults.value?.[0].snippet).toBe("...word...");
    model.setSearchQuery("  ");
    expect(model.searchResults.value).toBeNull();
  });

  it("ignores a search answer that arrives after the field was emptied", async () => {
    let answer: (envelope: Envelope) => void = () => {};
    core.handlers.set("search_notes", () => new Promise<Envelope>((resolve) => (answer = resolve)));
    model.start();
    await settle();
    model.setSearchQuery("late");
    await vi.advanceTimersByTimeAsync(150);
    model.setSearchQuery("");
    answer({ ok: [{ id: "a", title: "a", snippet: null, updatedAt: 1 }] });
    await settle();
    expect(model.searchResults.value).toBeNull();
  });

  it("logs a failed list and answers the operation an empty list", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    model.start();
    await settle();
    core.handlers.set("list_notes", () => ({ err: "broken" }));
    await model.deleteNote("a");
    expect(console.error).toHaveBeenCalledWith("Failed to list notes:", "broken");
    expect(model.notes.value.map((entry) => entry.id)).toEqual(["a", "b"]);
    expect(model.activeNote.value).toBeNull();
  });

  describe("when the open note changes elsewhere", () => {
    const changedElsewhere = (updatedAt: number, content: string) => {
      core.handlers.set("read_note", (args) => ({ ok: { ...note(String(args.id), content), updatedAt } }));
      core.fanOut.deliver("notes:changed", [{ ...meta("a"), updatedAt }, meta("b")]);
    };

    it("reloads it in place when nothing is typed", async () => {
      model.start();
      await settle();
      expect(model.activeRevision.value).toBe(0);
      changedElsewhere(7, "written on the other computer");
      await settle();
      expect(model.activeNote.value?.content).toBe("written on the other computer");
      expect(model.activeRevision.value).toBe(1);
      // Typing on the reloaded text names that version.
      model.edit("a", "and typed here");
      await vi.advanceTimersByTimeAsync(400);
      expect(core.named("update_note").at(-1)).toEqual({
        input: { id: "a", title: "a", content: "and typed here", baseUpdatedAt: 7 },
      });
    });

    it("keeps the typing and names the version it was typed on", async () => {
      model.start();
      await settle();
      model.edit("a", "typing");
      changedElsewhere(7, "written elsewhere");
      await settle();
      expect(core.named("read_note")).toHaveLength(1);  // only the opening read
      expect(model.activeNote.value?.content).toBe("typing");
      expect(model.activeRevision.value).toBe(0);
      await vi.advanceTimersByTimeAsync(400);
      expect(core.named("update_note")).toEqual([
        { input: { id: "a", title: "a", content: "typing", baseUpdatedAt: 1 } },
      ]);
    });

    it("does not reload when typing starts while the reload travels", async () => {
      let answer: (envelope: Envelope) => void = () => {};
      model.start();
      await settle();
      core.handlers.set("read_note", () => new Promise<Envelope>((resolve) => (answer = resolve)));
      core.fanOut.deliver("notes:changed", [{ ...meta("a"), updatedAt: 7 }, meta("b")]);
      model.edit("a", "typed meanwhile");
      answer({ ok: { ...note("a", "from elsewhere"), updatedAt: 7 } });
      await settle();
      expect(model.activeNote.value?.content).toBe("typed meanwhile");
      await vi.advanceTimersByTimeAsync(400);
      expect(core.named("update_note")[0]).toEqual({
        input: { id: "a", title: "a", content: "typed meanwhile", baseUpdatedAt: 1 },
      });
    });

    it("takes its own saves and renames for its own", async () => {
      model.start();
      await settle();
      // The list a change sends arrives before the change's answer.
      core.handlers.set("update_note", (args) => {
        const input = args.input as { id: string; title: string; content: string };
        core.fanOut.deliver("notes:changed", [{ ...meta("a"), updatedAt: 5 }, meta("b")]);
        return { ok: { ...note(input.id, input.content), updatedAt: 5 } };
      });
      core.handlers.set("rename_note", () => {
        core.fanOut.deliver("notes:changed", [{ ...meta("a"), updatedAt: 6 }, meta("b")]);
        return { ok: { ...note("a", "saved text", "Renamed"), updatedAt: 6 } };
      });
      model.edit("a", "saved text");
      await vi.advanceTimersByTimeAsync(400);
      await model.renameNote("a", "Renamed");
      await settle();
      expect(core.named("read_note")).toHaveLength(1);
      expect(model.activeRevision.value).toBe(0);
      // The save made its text the base; the rename did not move it.
      model.edit("Renamed", "more");
      await vi.advanceTimersByTimeAsync(400);
      expect(core.named("update_note").at(-1)).toEqual({
        input: { id: "a", title: "Renamed", content: "more", baseUpdatedAt: 5 },
      });
    });
  });
});
