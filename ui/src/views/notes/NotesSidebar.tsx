// The list side of the notes workspace: header with the count and "New",
// the search field, and the entries with rename and delete.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { NotebookIcon, PlusIcon, TrashIcon } from "../../icons";
import type { NoteMetadata, NotesModel, NoteSearchResult } from "../../models/notes";
import { IconButton } from "../common/IconButton";
import { listDate } from "./editorLogic";
import { PencilIcon, SearchIcon } from "./noteIcons";

interface Props {
  model: NotesModel;
  searchField: { current: HTMLInputElement | null };
}

type Entry = NoteMetadata | NoteSearchResult;

function RenameField({ title, onDone }: { title: string; onDone: (title: string | null) => void }) {
  const [text, setText] = useState(title);
  const field = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useLayoutEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const finish = (value: string | null) => {
    if (finished.current) return;
    finished.current = true;
    onDone(value);
  };
  return (
    <input
      ref={field}
      class="note-rename-field"
      value={text}
      aria-label="Note title"
      onInput={(event) => setText((event.target as HTMLInputElement).value)}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") finish(text);
        else if (event.key === "Escape") finish(null);
      }}
      onBlur={() => finish(text)}
    />
  );
}

function NoteEntry({ entry, model, open }: { entry: Entry; model: NotesModel; open: boolean }) {
  const [renaming, setRenaming] = useState(false);
  const snippet = "snippet" in entry ? entry.snippet : null;
  const date = listDate(entry.updatedAt);

  const onRenamed = (title: string | null) => {
    setRenaming(false);
    if (title !== null && title.trim() !== "") void model.renameNote(entry.id, title.trim());
  };

  return (
    <li>
      <div
        class={`note-entry ${open ? "note-entry-open" : ""}`}
        role="button"
        tabIndex={0}
        aria-current={open ? "true" : undefined}
        onClick={() => !renaming && void model.openNote(entry.id)}
        onKeyDown={(event) => {
          if (!renaming && (event.key === "Enter" || event.key === " ") && event.target === event.currentTarget) {
            event.preventDefault();
            void model.openNote(entry.id);
          }
        }}
      >
        <div class="note-entry-top">
          {renaming ? (
            <RenameField title={entry.title} onDone={onRenamed} />
          ) : (
            <span class="note-entry-title">{entry.title || "Untitled Note"}</span>
          )}
          {!renaming && (
            <span class="note-entry-actions">
              <IconButton
                label="Rename Note"
                class="note-entry-button"
                onClick={(event: MouseEvent) => {
                  event.stopPropagation();
                  setRenaming(true);
                }}
              >
                <PencilIcon size={13} />
              </IconButton>
              <IconButton
                label="Delete Note"
                class="note-entry-button danger-hover"
                onClick={(event: MouseEvent) => {
                  event.stopPropagation();
                  void model.deleteNote(entry.id);
                }}
              >
                <TrashIcon size={13} />
              </IconButton>
            </span>
          )}
        </div>
        {snippet !== null && <div class="note-entry-snippet">{snippet}</div>}
        {date && <div class="note-entry-date">{date}</div>}
      </div>
    </li>
  );
}

export function NotesSidebar({ model, searchField }: Props) {
  const query = model.searchQuery.value;
  const results = model.searchResults.value;
  const entries: Entry[] = results ?? model.notes.value;
  const openId = model.activeNoteId.value;

  return (
    <aside class="notes-sidebar" aria-label="Notes">
      <div class="notes-sidebar-header">
        <span class="notes-sidebar-name">
          <NotebookIcon size={15} />
          Notes
          <span class="badge notes-count">{model.notes.value.length}</span>
        </span>
        <button
          type="button"
          class="button-ghost button-small notes-new"
          title="Create new note (Ctrl+N)"
          onClick={() => void model.createNote()}
        >
          <PlusIcon size={14} /> New
        </button>
      </div>
      <div class="notes-search">
        <SearchIcon size={14} class="notes-search-icon" />
        <input
          ref={searchField}
          type="text"
          value={query}
          placeholder="Search notes... (Ctrl+K)"
          aria-label="Search notes"
          onInput={(event) => model.setSearchQuery((event.target as HTMLInputElement).value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && query !== "") {
              event.preventDefault();
              model.setSearchQuery("");
            }
          }}
        />
        {query !== "" && (
          <button
            type="button"
            class="notes-search-clear"
            title="Clear search"
            aria-label="Clear search"
            onClick={() => {
              model.setSearchQuery("");
              searchField.current?.focus();
            }}
          >
            ✕
          </button>
        )}
      </div>
      {entries.length > 0 ? (
        <ul class="notes-list">
          {entries.map((entry) => (
            <NoteEntry key={entry.id} entry={entry} model={model} open={entry.id === openId} />
          ))}
        </ul>
      ) : (
        !model.isLoading.value && (
          <p class="notes-list-empty">{query !== "" ? "No matching notes" : "No notes yet"}</p>
        )
      )}
    </aside>
  );
}
