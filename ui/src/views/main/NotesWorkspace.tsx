// The notes workspace of the main window: the collapsible list on the left,
// the editor of the open note (or the empty state) on the right. Its model
// lives as long as the workspace is shown.
import type { ComponentChildren } from "preact";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { NotebookIcon, PlusIcon } from "../../icons";
import { announcer } from "../../models/app";
import { pendingPicture } from "../../models/notePictures";
import { NotesModel } from "../../models/notes";
import { IconButton } from "../common/IconButton";
import { useFocusHandOff } from "../common/focusHandOff";
import { NoteEditor } from "../notes/NoteEditor";
import { NotesSidebar } from "../notes/NotesSidebar";
import { SidebarIcon } from "../notes/noteIcons";

function EmptyState({ model, sidebarOpen, onOpenSidebar }: {
  model: NotesModel;
  sidebarOpen: boolean;
  onOpenSidebar: () => void;
}) {
  return (
    <div class="notes-empty">
      {!sidebarOpen && (
        <IconButton label="Expand sidebar (Ctrl+\)" class="notes-empty-expand" onClick={onOpenSidebar}>
          <SidebarIcon size={16} />
        </IconButton>
      )}
      <span class="notes-empty-icon">
        <NotebookIcon size={26} />
      </span>
      <h2>No Note Selected</h2>
      <p>Select a note from the sidebar or create a new note.</p>
      <button type="button" class="button-filled" onClick={() => void model.createNote()}>
        <PlusIcon size={15} /> Create Note
      </button>
    </div>
  );
}

/**
 * Holds one note's editor. An editor that goes while it has the focus (Ctrl+N
 * typed in it, the note deleted) hands the focus to the next editor's title
 * field rather than to the page.
 */
function EditorSlot({ children }: { children: ComponentChildren }) {
  const slot = useRef<HTMLDivElement>(null);
  useFocusHandOff(slot, () => () => document.querySelector<HTMLElement>(".note-title-input"));
  return (
    <div class="note-editor-slot" ref={slot}>
      {children}
    </div>
  );
}

export function NotesWorkspace() {
  const [model] = useState(() => new NotesModel());
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const searchField = useRef<HTMLInputElement>(null);
  const toggleSidebar = useCallback(() => setSidebarOpen((open) => !open), []);
  // Ctrl+K presses so far; each puts the focus in the search field.
  const [searchAsked, setSearchAsked] = useState(0);

  useEffect(() => model.start(), [model]);

  // A picture sent from the clipboard history goes into the note that opens;
  // with no note to open, into a new one. Leaving the workspace forgets it.
  const loading = model.isLoading.value;
  const noNotes = model.notes.value.length === 0;
  useEffect(() => {
    if (!loading && noNotes && pendingPicture.value !== null) void model.createNote();
  }, [loading, noNotes, model]);
  useEffect(() => () => void (pendingPicture.value = null), []);

  // A failed save is said, not only logged: the text on screen is not yet on disk.
  const failure = model.saveFailure.value;
  useEffect(() => {
    if (failure) {
      const name = `"${failure.title || "Untitled Note"}"`;
      announcer.say(`Could not save the note ${name}. Your text is kept and will be saved again shortly.`);
    }
  }, [failure]);

  // In the commit that opens the sidebar (a closed one cannot take the
  // focus), so letters typed right after Ctrl+K reach the field.
  useLayoutEffect(() => {
    if (searchAsked > 0) searchField.current?.focus();
  }, [searchAsked]);

  // Listening from the commit, not after the next frame: a key pressed as
  // soon as the workspace shows is not lost.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      const key = event.key.toLowerCase();
      if (key === "n") {
        event.preventDefault();
        void model.createNote();
      } else if (key === "\\" || event.code === "Backslash") {
        event.preventDefault();
        toggleSidebar();
      } else if (key === "k") {
        // Inside the editor Ctrl+K makes a link; elsewhere it finds notes.
        event.preventDefault();
        setSidebarOpen(true);
        setSearchAsked((count) => count + 1);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [model, toggleSidebar]);

  const onChange = useCallback((title: string, markdown: string) => model.edit(title, markdown), [model]);
  const note = model.activeNote.value;

  return (
    <div class="notes-workspace">
      <h1 class="visually-hidden">Notes</h1>
      <div class={`notes-sidebar-frame ${sidebarOpen ? "" : "notes-sidebar-closed"}`} inert={!sidebarOpen}>
        <NotesSidebar model={model} searchField={searchField} />
      </div>
      <section class="notes-main">
        {note ? (
          <EditorSlot key={note.id}>
            <NoteEditor
              note={note}
              revision={model.activeRevision.value}
              onChange={onChange}
              sidebarOpen={sidebarOpen}
              onToggleSidebar={toggleSidebar}
            />
          </EditorSlot>
        ) : model.isLoading.value || model.activeNoteId.value !== null ? null : (
          <EmptyState model={model} sidebarOpen={sidebarOpen} onOpenSidebar={() => setSidebarOpen(true)} />
        )}
      </section>
    </div>
  );
}
