// The quick-note window: a small card in which the user jots text down and
// files it as a new note with Ctrl+Enter. Every "quick_note:opened" starts
// it over with an empty region.
import { useCallback, useLayoutEffect, useRef } from "preact/hooks";
import { invoke, listenOrLog } from "../../bridge";
import { fileNote } from "../../models/notes";
import { pasteClean } from "../notes/editorActions";
import { htmlToMarkdown } from "../../markdown/noteDocument";
import { ChevronLeftIcon, UploadIcon } from "../notes/noteIcons";
import { IconButton } from "../common/IconButton";
import { quickNoteTitle } from "./quickNoteTitle";
import "./quicknote.css";

const focusDelayMs = 50;

export function QuickNoteView() {
  const region = useRef<HTMLDivElement>(null);
  const saving = useRef(false);

  const markEmpty = () => {
    const element = region.current;
    element?.classList.toggle("is-empty", (element.textContent ?? "") === "" && !element.querySelector("hr, li, img"));
  };

  const clear = useCallback(() => {
    if (region.current) region.current.innerHTML = "";
    markEmpty();
  }, []);

  // At once, so letters typed as soon as the window shows are not lost, and
  // again a moment later for a web view that takes the focus only after its
  // window is shown.
  const focusSoon = useCallback(() => {
    region.current?.focus();
    setTimeout(() => region.current?.focus(), focusDelayMs);
  }, []);

  const close = useCallback(async () => {
    clear();
    try {
      await invoke("close_quick_note_window");
    } catch (error) {
      console.error("Failed to close quick note:", error);
    }
  }, [clear]);

  const save = useCallback(async () => {
    const element = region.current;
    if (saving.current || !element) return;
    const markdown = htmlToMarkdown(element).trim();
    if (markdown === "") {
      await close();
      return;
    }
    saving.current = true;
    try {
      await fileNote(quickNoteTitle(markdown), markdown);
      await close();
    } catch (error) {
      console.error("Failed to save quick note:", error);
    } finally {
      saving.current = false;
    }
  }, [close]);

  useLayoutEffect(() => {
    markEmpty();
    focusSoon();
    const release = listenOrLog("quick_note:opened", () => {
      clear();
      focusSoon();
    });
    const onKeyDown = (event: KeyboardEvent) => {
      const withControl = (event.ctrlKey || event.metaKey) && !event.altKey;
      const key = event.key.toLowerCase();
      if (withControl && event.key === "Enter") {
        event.preventDefault();
        void save();
      } else if (event.key === "Escape" && !withControl) {
        event.preventDefault();
        void close();
      } else if (withControl && !event.shiftKey && (key === "b" || key === "i")) {
        event.preventDefault();
        document.execCommand(key === "b" ? "bold" : "italic");
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => {
      release();
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [clear, close, focusSoon, save]);

  return (
    <main class="quick-note-window">
      <h1 class="visually-hidden">Quick Note</h1>
      <div class="quick-note-card theme-transition">
        <header class="quick-note-header drag-region">
          <button
            type="button"
            class="quick-note-back no-drag"
            title="Done & Save to Notes (Ctrl+Enter)"
            onClick={() => void save()}
          >
            <ChevronLeftIcon size={16} class="quick-note-chevron" />
            Notes
          </button>
          <IconButton label="Save Note (Ctrl+Enter)" class="no-drag" onClick={() => void save()}>
            <UploadIcon size={16} />
          </IconButton>
        </header>
        <div class="quick-note-canvas" onMouseDown={(event) => {
          if (event.target === event.currentTarget) {
            event.preventDefault();
            region.current?.focus();
          }
        }}>
          <div
            ref={region}
            class="quick-note-editor is-empty"
            contentEditable
            role="textbox"
            aria-multiline="true"
            aria-label="Quick note text"
            data-placeholder="Quick Note..."
            onInput={markEmpty}
            onPaste={(event) => pasteClean(event, region.current!)}
          />
        </div>
      </div>
    </main>
  );
}
