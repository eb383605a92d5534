// The rich-text editing surface of one note: title field, toolbar and the
// editable region with its selection toolbar and slash menu. The region is
// filled from Markdown once per note and from then on belongs to the user;
// every change goes out as Markdown through the change callback.
import { useCallback, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Note } from "../../models/notes";
import { IconButton } from "../common/IconButton";
import {
  convertToCheckList,
  deleteBefore,
  inMarkdownSource,
  leaveCheckListFromEmptyItem,
  leaveQuoteFromEmptyLine,
  liftNestedBlocks,
  normaliseCheckLists,
  pasteClean,
  runEditorAction,
} from "./editorActions";
import { editingShortcut, editorStamp, markerAction, type EditorAction } from "./editorLogic";
import { isSafeLinkAddress } from "../../markdown/html";
import { openMarkdown, saveMarkdown, type OpenedNote } from "../../markdown/noteDocument";
import { attachFile, attachFromClipboard, attachHistoryItem, pendingPicture } from "../../models/notePictures";
import {
  caretAtPoint,
  caretIn,
  holdsNoText,
  insertPicture,
  pictureFiles,
  placeholderForFailedPicture,
} from "./editorPictures";
import { SidebarIcon } from "./noteIcons";
import { NoteToolbar } from "./NoteToolbar";
import { nameCheckboxes } from "./checkboxNames";
import { openLink } from "../common/openLink";
import { SelectionToolbar } from "./SelectionToolbar";
import { SlashMenu } from "./SlashMenu";
import { useSlashMenu } from "./useSlashMenu";
import "./notes.css";

interface Props {
  note: Note;
  /** Rises when the note's text was reloaded (changed elsewhere): shown anew. */
  revision?: number;
  onChange: (title: string, markdown: string) => void;
  sidebarOpen: boolean;
  onToggleSidebar: () => void;
}

function isRegionEmpty(region: HTMLElement): boolean {
  return (
    (region.textContent ?? "").replace(/\u200b/g, "").trim() === "" &&
    !region.querySelector("hr, pre, li, blockquote, h1, h2, h3, h4, h5, h6, input, img")
  );
}

export function NoteEditor({ note, revision = 0, onChange, sidebarOpen, onToggleSidebar }: Props) {
  const [title, setTitle] = useState(note.title);
  const [selectionShown, setSelectionShown] = useState(false);
  const region = useRef<HTMLDivElement>(null);
  const titleNow = useRef(note.title);
  // The note and revision whose text the region shows: the region is only
  // filled anew for another note or a reload, never for the editor's own
  // changes, so the caret stays where the user is.
  const loadedKey = useRef<string | null>(null);
  // The note as it was loaded: what a save writes back for untouched blocks.
  const opened = useRef<OpenedNote | null>(null);

  useLayoutEffect(() => {
    if (note.title !== titleNow.current) {
      titleNow.current = note.title;
      setTitle(note.title);
    }
  }, [note.title]);

  useLayoutEffect(() => {
    // New lines become paragraphs, as the notes open, rather than divs.
    document.execCommand("defaultParagraphSeparator", false, "p");
  }, []);

  useLayoutEffect(() => {
    const element = region.current;
    const key = `${note.id}#${revision}`;
    if (!element || loadedKey.current === key) return;
    loadedKey.current = key;
    const loaded = openMarkdown(note.content);
    element.innerHTML = loaded.html;
    opened.current = loaded.note;
    nameCheckboxes(element);
    element.classList.toggle("is-empty", isRegionEmpty(element));
    slashMenu.close();
    setSelectionShown(false);
  }, [note.id, revision]);

  const report = useCallback(() => {
    const element = region.current;
    if (!element) return;
    nameCheckboxes(element);
    element.classList.toggle("is-empty", isRegionEmpty(element));
    onChange(titleNow.current, saveMarkdown(element, opened.current));
  }, [onChange]);

  // Puts a picture into the note once the core has saved its file: where
  // the caret or the drop was, or at the end.
  const placePicture = useCallback(
    (saving: Promise<{ path: string } | null>, at: Range | null) => {
      saving.then(
        (picture) => {
          const element = region.current;
          if (!picture || !element) return;
          insertPicture(element, picture.path, at);
          report();
        },
        (error) => console.error("Failed to put the picture into the note:", error),
      );
    },
    [report],
  );

  // A picture chosen in the clipboard history ("Insert into note") goes
  // into the note that opens, at its end.
  useLayoutEffect(() => {
    const itemId = pendingPicture.value;
    if (!itemId) return;
    pendingPicture.value = null;
    placePicture(attachHistoryItem(note.id, itemId), null);
  }, [note.id, placePicture]);

  // A picture that cannot be shown (its file gone) shows its placeholder.
  useLayoutEffect(() => {
    const element = region.current;
    if (!element) return;
    const onError = (event: Event) => void placeholderForFailedPicture(event);
    element.addEventListener("error", onError, true);
    return () => element.removeEventListener("error", onError, true);
  }, []);

  const onPaste = (event: ClipboardEvent) => {
    const element = region.current!;
    const files = pictureFiles(event.clipboardData);
    const start = caretIn(element);
    const inCode = !!(start?.startContainer.parentElement ?? null)?.closest("pre, code");
    if (!inCode && files.length > 0) {
      event.preventDefault();
      for (const file of files) placePicture(attachFile(note.id, file), start);
      return;
    }
    // A picture copied in another program often reaches the page as no
    // data at all: the core reads it from the system clipboard.
    if (!inCode && holdsNoText(event.clipboardData)) {
      event.preventDefault();
      placePicture(attachFromClipboard(note.id), start);
      return;
    }
    pasteClean(event, element);
  };

  const onDragOver = (event: DragEvent) => {
    if (Array.from(event.dataTransfer?.types ?? []).includes("Files")) event.preventDefault();
  };

  const onDrop = (event: DragEvent) => {
    if (!Array.from(event.dataTransfer?.types ?? []).includes("Files")) return;
    // A dropped file is never opened in place of the interface.
    event.preventDefault();
    const element = region.current!;
    const at = caretAtPoint(element, event.clientX, event.clientY);
    for (const file of pictureFiles(event.dataTransfer)) placePicture(attachFile(note.id, file), at);
  };

  const act = useCallback(
    (action: EditorAction) => {
      const element = region.current;
      if (!element) return;
      if (document.activeElement !== element && !element.contains(document.activeElement)) element.focus();
      runEditorAction(action, element);
      liftNestedBlocks(element);
      normaliseCheckLists(element);
      report();
    },
    [report],
  );

  const slashMenu = useSlashMenu(act);
  const { follow: followSlash, close: closeSlash } = slashMenu;

  const evaluateSelection = useCallback(() => {
    const element = region.current;
    const selection = window.getSelection();
    if (!element || !selection || selection.rangeCount === 0 || !element.contains(selection.anchorNode)) {
      setSelectionShown(false);
      closeSlash();
      return;
    }
    setSelectionShown(selection.toString().trim() !== "");
    followSlash(selection);
  }, [followSlash, closeSlash]);

  const onKeyDown = (event: KeyboardEvent) => {
    const element = region.current!;
    if (slashMenu.onKeyDown(event)) return;
    const plain = !event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey && !event.isComposing;
    const leaves =
      plain &&
      ((event.key === "Enter" && (leaveQuoteFromEmptyLine(element) || leaveCheckListFromEmptyItem(element))) ||
        (event.key === "Backspace" && leaveCheckListFromEmptyItem(element)));
    if (leaves) {
      event.preventDefault();
      report();
      return;
    }
    const shortcut = editingShortcut(event);
    if (shortcut) {
      event.preventDefault();
      act(shortcut);
      return;
    }
    if (event.key !== " " || event.ctrlKey || event.metaKey || event.altKey) return;
    const selection = window.getSelection();
    const node = selection?.anchorNode;
    if (!selection || !selection.isCollapsed || !(node instanceof Text) || inMarkdownSource(node)) return;
    const offset = selection.anchorOffset;
    const action = markerAction(node.data.slice(0, offset).replace(/\u00a0/g, " "));
    if (!action) return;
    // Inside a list, "- " and "1. " are text: the list is already there.
    if ((action === "bullet" || action === "numbered") && node.parentElement?.closest("li")) return;
    event.preventDefault();
    deleteBefore(node, 0, offset);
    if (action === "checklist") {
      convertToCheckList(element);
      report();
    } else {
      act(action);
    }
  };

  const onClick = (event: MouseEvent) => {
    const target = event.target as HTMLElement;
    if (target instanceof HTMLInputElement && target.type === "checkbox") {
      const item = target.closest("li");
      item?.setAttribute("data-checked", String(target.checked));
      target.toggleAttribute("checked", target.checked);
      report();
      return;
    }
    const link = target.closest("a");
    if (link && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      const address = link.getAttribute("href") ?? "";
      if (isSafeLinkAddress(address)) openLink(address);
      return;
    }
    evaluateSelection();
  };

  const onInput = () => {
    liftNestedBlocks(region.current!);
    normaliseCheckLists(region.current!);
    report();
  };

  const onTitleInput = (event: Event) => {
    const value = (event.target as HTMLInputElement).value;
    titleNow.current = value;
    setTitle(value);
    onChange(value, saveMarkdown(region.current!, opened.current));
  };

  const onTitleKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    const element = region.current!;
    element.focus();
    const range = document.createRange();
    range.selectNodeContents(element);
    range.collapse(true);
    window.getSelection()?.removeAllRanges();
    window.getSelection()?.addRange(range);
  };

  const stamp = editorStamp(note.updatedAt, note.createdAt);

  return (
    <div class="note-editor">
      <header class="note-editor-header">
        <IconButton
          label={sidebarOpen ? "Collapse sidebar (Ctrl+\\)" : "Expand sidebar (Ctrl+\\)"}
          class="note-header-button"
          onClick={onToggleSidebar}
        >
          <SidebarIcon size={16} />
        </IconButton>
        {stamp && <span class="note-editor-stamp">{stamp}</span>}
      </header>
      <div class="note-editor-body">
        <div class="note-editor-column">
          <input
            class="note-title-input"
            value={title}
            placeholder="Untitled Note"
            aria-label="Note title"
            onInput={onTitleInput}
            onKeyDown={onTitleKeyDown}
          />
          <NoteToolbar onAction={act} />
          <div class="note-region-frame">
            <div
              ref={region}
              class="wysiwyg-editor"
              contentEditable
              role="textbox"
              aria-multiline="true"
              aria-label="Note text"
              spellcheck
              data-placeholder="Write your note here... (Type '/' for rich blocks)"
              onInput={onInput}
              onPaste={onPaste}
              onDragOver={onDragOver}
              onDrop={onDrop}
              onKeyDown={onKeyDown}
              onKeyUp={evaluateSelection}
              onMouseUp={evaluateSelection}
              onClick={onClick}
              onBlur={() => {
                setSelectionShown(false);
                slashMenu.close();
              }}
            />
            {selectionShown && !slashMenu.open && <SelectionToolbar onAction={act} />}
            {slashMenu.entries.length > 0 && (
              <SlashMenu
                entries={slashMenu.entries}
                highlighted={slashMenu.highlighted}
                onHighlight={slashMenu.highlight}
                onRun={slashMenu.run}
              />
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
