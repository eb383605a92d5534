// The list side of the notes workspace: header with the count and "New",
// the search field, and the entries with rename and delete. An entry is a
// button that opens the note beside its own rename and delete buttons (never
// one inside another); a press anywhere on the entry opens it too.
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { NotebookIcon, PlusIcon, TrashIcon } from "../../icons";
import type { NoteMetadata, NotesModel, NoteSearchResult } from "../../models/notes";
import { IconButton } from "../common/IconButton";
import { firstConnected, useFocusHandOff } from "../common/focusHandOff";
import { listDate } from "./editorLogic";
import { PencilIcon, SearchIcon } from "./noteIcons";

interface Props {
  model: NotesModel;
  searchField: { current: HTMLInputElement | null };
}

type Entry = NoteMetadata | NoteSearchResult;

/** How a rename ended: by a key (the focus goes back to the entry) or by leaving the field. */
type RenameEnd = "key" | "blur";

function RenameField({ title, onDone }: { title: string; onDone: (title: string | null, end: RenameEnd) => void }) {
  const [text, setText] = useState(title);
  const field = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useLayoutEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const finish = (value: string | null, end: RenameEnd) => {
    if (finished.current) return;
    finished.current = true;
    onDone(value, end);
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
        if (event.key === "Enter") finish(text, "key");
        else if (event.key === "Escape") finish(null, "key");
      }}
      onBlur={() => finish(text, "blur")}
    />
  );
}

/** A deleted entry hands the focus to the next entry, else the one before, else "New". */
function neighbourEntry(item: HTMLElement): () => HTMLElement | null {
  const entries = [item.nextElementSibling, item.previousElementSibling];
  return () => {
    const neighbour = firstConnected(...entries);
    return firstConnected(neighbour?.querySelector(".note-entry-open-button"), document.querySelector(".notes-new"));
  };
}

function NoteEntry({ entry, model, open }: { entry: Entry; model: NotesModel; open: boolean }) {
  const [renaming, setRenaming] = useState(false);
  const item = useRef<HTMLLIElement>(null);
  const openButton = useRef<HTMLButtonElement>(null);
  useFocusHandOff(item, neighbourEntry);
  const snippet = "snippet" in entry ? entry.snippet : null;
  const date = listDate(entry.updatedAt);
  const detailId = `note-entry-detail-${entry.id}`;

  const onRenamed = (title: string | null, end: RenameEnd) => {
    setRenaming(false);
    // The field gives way to the entry's button, which takes the focus back.
    if (end === "key") setTimeout(() => openButton.current?.focus(), 0);
    if (title !== null && title.trim() !== "") void model.renameNote(entry.id, title.trim());
  };

  return (
    <li
      ref={item}
      class={`note-entry focus-frame ${open ? "note-entry-open" : ""}`}
      onClick={() => !renaming && void model.openNote(entry.id)}
    >
      <div class="note-entry-top">
        {renaming ? (
          <RenameField title={entry.title} onDone={onRenamed} />
        ) : (
          <button
            ref={openButton}
            type="button"
            class="note-entry-open-button framed-field"
            aria-current={open ? "true" : undefined}
            aria-describedby={snippet !== null || date ? detailId : undefined}
          >
            <span class="note-entry-title">{entry.title || "Untitled Note"}</span>
          </button>
        )}
        {!renaming && (
          <span class="note-entry-actions">
            <IconButton
              label="Rename Note"
              aria-label={`Rename Note: ${entry.title || "Untitled Note"}`}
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
              aria-label={`Delete Note: ${entry.title || "Untitled Note"}`}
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
      <div id={detailId}>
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
