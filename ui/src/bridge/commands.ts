// Every command of the core, by name: the arguments it reads and what it
// answers. `invoke` takes only these names, each with its own arguments, so
// a misspelt name or a wrong argument fails the type check; commands.test.ts
// holds the names against the core's command table. An optional argument may
// be left out or sent as null: the core reads both as absent.
import type { ClipboardItem } from "../models/clipboard";
import type { Note, NoteMetadata, NoteSearchResult } from "../models/notes";
import type { Settings } from "../models/settings";
import type { SyncFolderChoice, SyncStatus } from "../models/sync";
import type { Task, TaskStatus, TimerState } from "../models/types";
import type { FocusSession } from "../views/focus/focusStats";
import type { ShortcutSetup } from "../views/main/shortcutSetup";

/** What a command reads and answers. Only the types matter: the fields stay unset. */
export interface Command<Arguments extends object, Answer> {
  readonly arguments?: Arguments;
  readonly answer?: Answer;
}

function command<Arguments extends object, Answer>(): Command<Arguments, Answer> {
  return {};
}

/** The arguments of a command that reads none. */
type None = Record<string, never>;
type Optional<T> = T | null;
type Id = { id: string };
/** What a task is planned with; `duration` in seconds. */
type TaskPlan = { scheduledTime?: Optional<string>; scheduledDate?: Optional<string>; duration?: Optional<number> };
type NoteText = { title?: Optional<string>; content?: Optional<string> };
/** A picture saved beside the notes: the path a note's Markdown names it by, and its size. */
export type NotePicture = { path: string; width: number; height: number };
/** What the clipboard history holds and may hold; bytes of pictures and thumbnails. */
export type ClipboardStorage = {
  items: number;
  maxItems: number;
  images: number;
  imageBytes: number;
  maxImageBytes: number;
  recognizesText: boolean;
};

export const commands = {
  // Tasks.
  get_tasks: command<None, Task[]>(),
  get_task: command<Id, Task>(),
  create_task: command<{ input: TaskPlan & { title: string } }, Task>(),
  update_task: command<{ input: TaskPlan & Id & { title?: Optional<string>; status?: Optional<TaskStatus> } }, Task>(),
  delete_task: command<Id, Task>(),
  complete_task: command<Id, Task>(),
  restore_task: command<Id, Task>(),
  // Focus timer.
  start_timer: command<{ input: { taskId: string; duration?: Optional<number> } }, TimerState>(),
  pause_timer: command<None, TimerState>(),
  resume_timer: command<None, TimerState>(),
  stop_timer: command<None, TimerState>(),
  complete_timer: command<None, TimerState>(),
  get_timer_state: command<None, TimerState>(),
  get_active_task: command<None, Task | null>(),
  // Focus history: the sessions started from `from` to `to` (ms since the epoch).
  get_focus_history: command<{ from?: Optional<number>; to?: Optional<number> }, FocusSession[]>(),
  // Notes.
  list_notes: command<None, NoteMetadata[]>(),
  read_note: command<Id, Note>(),
  create_note: command<{ input: NoteText }, Note>(),
  // "baseUpdatedAt": the "updatedAt" of the version the edit was typed on.
  update_note: command<{ input: NoteText & Id & { baseUpdatedAt?: Optional<number> } }, Note>(),
  delete_note: command<Id, null>(),
  rename_note: command<{ input: { id: string; newTitle: string } }, Note>(),
  search_notes: command<{ query: string }, NoteSearchResult[]>(),
  // Pictures in a note: a file's bytes in base64, a history item's picture,
  // or the system clipboard's (null when it holds none).
  attach_note_image: command<{ noteId: string; data: string }, NotePicture>(),
  attach_clipboard_image_to_note: command<{ noteId: string; itemId: string }, NotePicture>(),
  paste_image_into_note: command<{ noteId: string }, NotePicture | null>(),
  // Clipboard history (its failures are texts).
  get_clipboard_history: command<{ query?: Optional<string>; category?: Optional<string> }, ClipboardItem[]>(),
  copy_to_clipboard: command<{ content: string; closePanel?: Optional<boolean> }, null>(),
  /** Answers whether there was such an entry. */
  delete_clipboard_item: command<Id, boolean>(),
  clear_clipboard_history: command<None, null>(),
  update_clipboard_category: command<{ id: string; category: string }, ClipboardItem | null>(),
  get_skipped_captures: command<None, { sensitive: number }>(),
  copy_clipboard_image: command<{ id: string; closePanel?: Optional<boolean> }, null>(),
  get_clipboard_storage: command<None, ClipboardStorage>(),
  // Settings.
  get_settings: command<None, Settings>(),
  update_settings: command<{ input: { [Name in keyof Settings]?: Optional<Settings[Name]> } }, Settings>(),
  // Windows. The toggles answer whether the window is shown (maximised) now.
  show_main_window: command<None, null>(),
  hide_main_window: command<None, null>(),
  minimize_window: command<None, null>(),
  toggle_maximize_window: command<None, boolean>(),
  is_window_maximized: command<None, boolean>(),
  close_window: command<None, null>(),
  open_floating_window: command<None, null>(),
  close_floating_window: command<None, null>(),
  toggle_floating_window: command<None, boolean>(),
  set_floating_window_position: command<{ x: number; y: number }, null>(),
  get_floating_window_position: command<None, { x: number; y: number } | null>(),
  open_quick_note_window: command<None, null>(),
  close_quick_note_window: command<None, null>(),
  toggle_quick_note_window: command<None, boolean>(),
  open_clipboard_panel: command<None, null>(),
  close_clipboard_panel: command<None, null>(),
  toggle_clipboard_panel: command<None, null>(),
  // Settings: start at login (answers whether it is on now).
  get_start_at_login: command<None, boolean>(),
  set_start_at_login: command<{ enabled: boolean }, boolean>(),
  // The day plan's sync folder; each answers the status as it is then.
  get_sync_status: command<None, SyncStatus>(),
  // `folder`: a full path, or null for the default one.
  set_sync_folder: command<{ folder: Optional<string> }, SyncStatus>(),
  // The desktop's folder dialog, opened at the sync folder; a folder chosen
  // there is used as set_sync_folder uses it.
  choose_sync_folder: command<None, SyncFolderChoice>(),
  set_device_name: command<{ name: string }, SyncStatus>(),
  // Settings: binding the two keys where the desktop lets no program take
  // them (each answers the set-up after it).
  get_shortcut_setup: command<None, ShortcutSetup>(),
  add_desktop_shortcuts: command<None, ShortcutSetup>(),
  remove_desktop_shortcuts: command<None, ShortcutSetup>(),
};

type Commands = typeof commands;

export type CommandName = keyof Commands;

export type CommandArguments<Name extends CommandName> = Exclude<Commands[Name]["arguments"], undefined>;

export type CommandAnswer<Name extends CommandName> = Exclude<Commands[Name]["answer"], undefined>;

/** The arguments as `invoke` takes them: optional where every one is. */
export type InvokeArguments<Name extends CommandName> =
  {} extends CommandArguments<Name> ? [args?: CommandArguments<Name>] : [args: CommandArguments<Name>];
