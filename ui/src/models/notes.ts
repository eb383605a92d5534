// The notes workspace's copy of the note list and the open note. Edits of the
// open note are saved 400 ms after the last change; an edit always carries
// the id of the note it was typed into, so a save can never land on another
// note, whatever was opened since.
//
// Notes also change elsewhere (another editor, another computer through a
// file synchroniser). When the list shows the open note changed by someone
// else, the editor reloads it in place, unless the user is typing: then the
// typing is saved as usual, and every save says which version of the note
// it was typed on ("baseUpdatedAt"), so the core keeps the other text as a
// note of its own instead of writing over it.
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";

export interface NoteMetadata {
  id: string;
  title: string;
  fileName?: string;
  createdAt?: number;
  updatedAt: number;
  size?: number;
}

export interface Note {
  id: string;
  title: string;
  fileName?: string;
  content: string;
  createdAt: number;
  updatedAt: number;
  size?: number;
}

export interface NoteSearchResult {
  id: string;
  title: string;
  fileName?: string;
  snippet: string | null;
  updatedAt: number;
}

interface PendingEdit {
  id: string;
  title: string;
  content: string;
  baseUpdatedAt?: number;
}

export const autosaveDelayMs = 400;
/** A save that failed is sent again after this long, then less and less often. */
export const retryDelayMs = 5_000;
const longestRetryDelayMs = 60_000;
export const searchDelayMs = 150;

const asList = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/**
 * Creates a note in the core, without opening it anywhere (the quick-note
 * window files its notes this way). Rejects with the core's error.
 */
export function fileNote(title: string, content: string): Promise<Note> {
  return invoke("create_note", { input: { title, content } });
}

export class NotesModel {
  readonly notes = signal<NoteMetadata[]>([]);
  readonly activeNoteId = signal<string | null>(null);
  readonly activeNote = signal<Note | null>(null);
  readonly searchQuery = signal("");
  readonly searchResults = signal<NoteSearchResult[] | null>(null);
  readonly isLoading = signal(true);
  /** Rises when the open note's text is reloaded in place. */
  readonly activeRevision = signal(0);
  /**
   * The last save that failed: the note's title, whether the edit is still
   * waiting to be sent again (always: a failed edit is kept until a save
   * succeeds), and a count that rises with each failure.
   */
  readonly saveFailure = signal<{ title: string; kept: boolean; count: number } | null>(null);

  private pending: PendingEdit | null = null;
  private saveTimer: ReturnType<typeof setTimeout> | null = null;
  /** Edits of notes no longer open whose save failed, by note id: they are
   * sent again until one succeeds, so leaving a note never loses its text. */
  private unsaved = new Map<string, PendingEdit>();
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private retryDelay = retryDelayMs;
  private searchTimer: ReturnType<typeof setTimeout> | null = null;
  /** The open note's "updatedAt" as this window last learned it, and the
   * version its text was loaded from or last saved as. */
  private known: { id: string; updatedAt: number; base: number } | null = null;
  /** Saves and renames of notes on their way: the list they change arrives
   * before their answers, so the open note is compared after them. */
  private busy = 0;
  /** Counts the notes asked for (opened, created); the latest one asked for
   * is the one that opens, whatever order the answers come back in. */
  private choice = 0;

  /**
   * Loads the list, opens the most recently updated note and follows
   * "notes:changed". Returns release, which drops the subscription and the
   * search timer but lets a running save timer still save.
   */
  start(): () => void {
    let alive = true;
    const firstChoice = this.choice;
    void this.refresh()
      .then(async (list) => {
        this.isLoading.value = false;
        // A note the user created or chose while the list was on its way stays open.
        if (alive && list.length > 0 && this.choice === firstChoice) await this.openNote(list[0].id);
      })
      .catch((error) => console.error("refreshNotes initial error:", error));
    const release = listenOrLog<unknown>("notes:changed", (payload) => {
      this.notes.value = asList<NoteMetadata>(payload);
      this.followChangesElsewhere();
    });
    // A list the event stream missed while it was not connected.
    const releaseConnected = onConnected(() => void this.refresh().then(() => this.followChangesElsewhere()));
    // A window that is hidden or closed within the save delay still saves.
    const saveNow = () => void this.flush();
    const saveWhenHidden = () => document.visibilityState === "hidden" && saveNow();
    window.addEventListener("pagehide", saveNow);
    document.addEventListener("visibilitychange", saveWhenHidden);
    return () => {
      alive = false;
      window.removeEventListener("pagehide", saveNow);
      document.removeEventListener("visibilitychange", saveWhenHidden);
      release();
      releaseConnected();
      if (this.searchTimer !== null) clearTimeout(this.searchTimer);
      this.searchTimer = null;
    };
  }

  /** Fetches the list; on failure logs, keeps `notes` and answers an empty list. */
  async refresh(): Promise<NoteMetadata[]> {
    try {
      const list = asList<NoteMetadata>(await invoke("list_notes"));
      this.notes.value = list;
      return list;
    } catch (error) {
      console.error("Failed to list notes:", error);
      return [];
    }
  }

  async openNote(id: string): Promise<void> {
    const choice = ++this.choice;
    await this.flush();
    if (choice !== this.choice) return;
    this.activeNoteId.value = id;
    await this.retryUnsaved();
    if (choice !== this.choice) return;
    try {
      const note = await invoke("read_note", { id });
      // A slower answer for a note the user has already left is dropped.
      if (choice !== this.choice) return;
      this.loaded(note);
      // Text that could not be saved yet is what the note holds on screen,
      // and waits to be saved from here.
      const waiting = this.unsaved.get(id);
      if (waiting) {
        this.unsaved.delete(id);
        this.edit(waiting.title, waiting.content);
        if (this.pending && waiting.baseUpdatedAt !== undefined) this.pending.baseUpdatedAt = waiting.baseUpdatedAt;
      }
    } catch (error) {
      console.error(`Failed to read note ${id}:`, error);
    }
  }

  async createNote(title?: string, content?: string): Promise<void> {
    const choice = ++this.choice;
    await this.flush();
    try {
      const note = await fileNote(title || "Untitled Note", content || "");
      await this.refresh();
      // Another note asked for meanwhile opens instead; this one is in the list.
      if (choice !== this.choice) return;
      this.activeNoteId.value = note.id;
      this.loaded(note);
    } catch (error) {
      console.error("Failed to create note:", error);
    }
  }

  async deleteNote(id: string): Promise<void> {
    try {
      await invoke("delete_note", { id });
    } catch (error) {
      console.error("Failed to delete note:", error);
      return;
    }
    // An edit still waiting for its save belongs to a note that is gone.
    if (this.pending?.id === id) this.dropPending();
    const list = await this.refresh();
    this.refreshSearch();
    if (this.activeNoteId.value !== id) return;
    if (list.length > 0) {
      await this.openNote(list[0].id);
    } else {
      this.activeNoteId.value = null;
      this.activeNote.value = null;
    }
  }

  async renameNote(id: string, title: string): Promise<void> {
    if (title.trim() === "") return;
    this.busy++;
    try {
      const note = await invoke("rename_note", { input: { id, newTitle: title } });
      // A save still waiting would put the old title back.
      if (this.pending?.id === id) this.pending.title = note.title;
      if (this.activeNoteId.value === id) {
        const typed = this.activeNote.value?.id === id ? this.activeNote.value.content : note.content;
        this.activeNote.value = { ...note, content: typed };
      }
      // A rename moves the time but not the text the editor builds on.
      if (this.known?.id === id && typeof note?.updatedAt === "number") this.known.updatedAt = note.updatedAt;
    } catch (error) {
      console.error("Failed to rename note:", error);
      return;
    } finally {
      this.done();
    }
    await this.refresh();
    this.refreshSearch();
  }

  /** Takes an edit of the open note and (re)starts the save timer. */
  edit(title: string, content: string): void {
    const note = this.activeNote.value;
    if (!note) return;
    this.activeNote.value = { ...note, title, content };
    const base = this.known?.id === note.id ? this.known.base : undefined;
    this.pending = base === undefined ? { id: note.id, title, content } : { id: note.id, title, content, baseUpdatedAt: base };
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      void this.savePending();
    }, autosaveDelayMs);
  }

  private async savePending(): Promise<void> {
    const edit = this.pending;
    if (!edit) return;
    this.busy++;
    try {
      this.saved(edit, await invoke("update_note", { input: edit }));
      // Edits typed while this save travelled are newer and stay pending.
      if (this.pending === edit) this.pending = null;
    } catch (error) {
      console.error("Failed to auto-save note:", error);
      this.failedToSave(edit);
      // Sent again later unless typing (which restarts the timer) came first.
      if (this.pending === edit && this.saveTimer === null) {
        this.saveTimer = setTimeout(() => {
          this.saveTimer = null;
          void this.savePending();
        }, retryDelayMs);
      }
    } finally {
      this.done();
    }
  }

  /**
   * Saves a pending edit at once; used before another note is opened or
   * created. When the save fails the switch goes on, and the edit is kept
   * and sent again until a save succeeds.
   */
  async flush(): Promise<void> {
    // Without a timer the edit is on its way already (a failed save restarts the timer).
    if (this.saveTimer === null || !this.pending) return;
    const edit = this.pending;
    this.dropPending();
    this.busy++;
    try {
      this.saved(edit, await invoke("update_note", { input: edit }));
    } catch (error) {
      console.error("Failed to flush note save:", error);
      this.failedToSave(edit);
      this.keepUnsaved(edit);
    } finally {
      this.done();
    }
  }

  private failedToSave(edit: PendingEdit): void {
    this.saveFailure.value = { title: edit.title, kept: true, count: (this.saveFailure.value?.count ?? 0) + 1 };
  }

  private keepUnsaved(edit: PendingEdit): void {
    // A later edit of the same note replaces an older one: it holds its text.
    this.unsaved.set(edit.id, edit);
    if (this.retryTimer !== null) return;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      void this.retryUnsaved();
    }, this.retryDelay);
    this.retryDelay = Math.min(this.retryDelay * 2, longestRetryDelayMs);
  }

  /** Sends the kept edits of notes no longer open again; those that fail stay kept. */
  private async retryUnsaved(): Promise<void> {
    if (this.unsaved.size === 0) return;
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    const edits = [...this.unsaved.values()];
    this.unsaved.clear();
    for (const edit of edits) {
      this.busy++;
      try {
        await invoke("update_note", { input: edit });
        this.retryDelay = retryDelayMs;
      } catch (error) {
        console.error("Failed to save note again:", error);
        // An edit of the same note made meanwhile is newer; it stays.
        if (!this.unsaved.has(edit.id)) this.keepUnsaved(edit);
      } finally {
        this.done();
      }
    }
  }

  /** The open note's text now comes from `note` as the core answered it. */
  private loaded(note: Note): void {
    this.activeNote.value = note;
    this.known = { id: note.id, updatedAt: note.updatedAt, base: note.updatedAt };
  }

  /** The text of `edit` is the note's version from now on. */
  private saved(edit: PendingEdit, answer: Note | null): void {
    if (this.known?.id !== edit.id || typeof answer?.updatedAt !== "number") return;
    this.known = { id: edit.id, updatedAt: answer.updatedAt, base: answer.updatedAt };
    // Typing that waits was typed on this text too.
    if (this.pending?.id === edit.id && this.pending !== edit) this.pending.baseUpdatedAt = answer.updatedAt;
  }

  private done(): void {
    this.busy--;
    if (this.busy === 0) this.followChangesElsewhere();
  }

  /**
   * The list says the open note changed and this window did not change it:
   * reload it in place, unless the user is typing in it (the next save then
   * names the version it was typed on, and the core keeps both texts).
   */
  private followChangesElsewhere(): void {
    const note = this.activeNote.value;
    const known = this.known;
    if (this.busy > 0 || !note || known?.id !== note.id) return;
    const entry = this.notes.value.find((listed) => listed.id === note.id);
    if (!entry || entry.updatedAt === known.updatedAt) return;
    if (this.pending?.id === note.id) return;
    const id = note.id;
    void invoke("read_note", { id })
      .then((fresh) => {
        // Typing started, another note opened or a save left meanwhile:
        // the text on screen stays as it is.
        if (this.activeNoteId.value !== id || this.pending?.id === id || this.busy > 0) return;
        if (this.known?.id !== id || this.known.updatedAt !== known.updatedAt) return;
        this.loaded(fresh);
        this.activeRevision.value++;
      })
      .catch((error) => console.error(`Failed to read note ${id}:`, error));
  }

  private dropPending(): void {
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = null;
    this.pending = null;
  }

  setSearchQuery(text: string): void {
    this.searchQuery.value = text;
    if (this.searchTimer !== null) clearTimeout(this.searchTimer);
    this.searchTimer = null;
    if (text.trim() === "") {
      this.searchResults.value = null;
      return;
    }
    this.searchTimer = setTimeout(() => {
      this.searchTimer = null;
      void this.search(text);
    }, searchDelayMs);
  }

  private async search(query: string): Promise<void> {
    try {
      const results = asList<NoteSearchResult>(await invoke("search_notes", { query }));
      // A field emptied meanwhile shows the whole list; no timer would follow.
      if (this.searchQuery.value.trim() !== "") this.searchResults.value = results;
    } catch (error) {
      console.error("Failed to search notes:", error);
    }
  }

  // After a delete or rename the results would still show the old entry.
  private refreshSearch(): void {
    const query = this.searchQuery.value;
    if (query.trim() !== "" && this.searchResults.value !== null) void this.search(query);
  }
}
