// The notes workspace of the main window: the collapsible list on the left,
// the editor of the open note (or the empty state) on the right. Its model
// lives as long as the workspace is shown.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { NotebookIcon, PlusIcon } from "../../icons";
import { NotesModel } from "../../models/notes";
import { IconButton } from "../common/IconButton";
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

export function NotesWorkspace() {
  const [model] = useState(() => new NotesModel());
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const searchField = useRef<HTMLInputElement>(null);
  const toggleSidebar = useCallback(() => setSidebarOpen((open) => !open), []);
  // Ctrl+K presses so far; each puts the focus in the search field.
  const [searchAsked, setSearchAsked] = useState(0);

  useEffect(() => model.start(), [model]);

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
      <div class={`notes-sidebar-frame ${sidebarOpen ? "" : "notes-sidebar-closed"}`} inert={!sidebarOpen}>
        <NotesSidebar model={model} searchField={searchField} />
      </div>
      <section class="notes-main">
        {note ? (
          <NoteEditor
            key={note.id}
            note={note}
            revision={model.activeRevision.value}
            onChange={onChange}
            sidebarOpen={sidebarOpen}
            onToggleSidebar={toggleSidebar}
          />
        ) : model.isLoading.value || model.activeNoteId.value !== null ? null : (
          <EmptyState model={model} sidebarOpen={sidebarOpen} onOpenSidebar={() => setSidebarOpen(true)} />
        )}
      </section>
    </div>
  );
}
