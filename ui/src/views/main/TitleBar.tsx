// The drawn title bar of the main window: name, context, the floating-timer
// and menu buttons and the window buttons. Its free middle moves the window.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { currentWindow } from "../../bridge";
import { dayModel } from "../../models/app";
import { ChartIcon, HistoryIcon, MenuIcon, NotebookIcon, PointerIcon } from "../../icons";
import { IconButton } from "../common/IconButton";
import { shortDate } from "../today/schedule";
import { closeWindow, minimizeWindow, toggleFloatingTimer, toggleMaximizeWindow } from "./windowControls";
import { WorkspaceMenu, type Workspace } from "./WorkspaceMenu";

interface Props {
  currentView: Workspace;
  onSelectView: (view: Workspace) => void;
  onOpenSettings: () => void;
  /** Set to the menu button, to which the focus returns from the menu and from what it opened. */
  menuButton: { current: HTMLButtonElement | null };
}

function ContextLabel({ view }: { view: Workspace }) {
  if (view === "notes") {
    return (
      <span class="title-context">
        <NotebookIcon size={14} /> Notes
      </span>
    );
  }
  if (view === "history") {
    return (
      <span class="title-context">
        <HistoryIcon size={14} /> Clipboard History
      </span>
    );
  }
  if (view === "focus") {
    return (
      <span class="title-context">
        <ChartIcon size={14} /> Focus History
      </span>
    );
  }
  // Read so the date changes at midnight.
  void dayModel.today.value;
  return <span class="title-context">{shortDate(new Date())}</span>;
}

export function TitleBar({ currentView, onSelectView, onOpenSettings, menuButton }: Props) {
  const [maximized, setMaximized] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuAnchor = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let alive = true;
    const ask = () =>
      currentWindow.isMaximized().then(
        (value) => alive && setMaximized(value),
        () => {},
      );
    ask();
    const release = currentWindow.onResized(ask);
    return () => {
      alive = false;
      release();
    };
  }, []);

  const toggleMaximize = useCallback(async () => {
    const next = await toggleMaximizeWindow(maximized);
    if (next !== null) setMaximized(next);
  }, [maximized]);

  const onDoubleClick = (event: MouseEvent) => {
    if ((event.target as Element).closest("button, [role='menu']")) return;
    void toggleMaximize();
  };

  // Closed from the keyboard or by a choice, the menu gives the focus back to
  // its button; a press elsewhere leaves the focus where it went.
  const closeMenu = useCallback(
    (returnFocus: boolean) => {
      setMenuOpen(false);
      if (returnFocus) menuButton.current?.focus({ preventScroll: true });
    },
    [menuButton],
  );

  return (
    <header
      class={`title-bar drag-region theme-transition ${currentView === "today" || currentView === "focus" ? "" : "title-bar-solid"}`}
      onDblClick={onDoubleClick}
    >
      <div class="title-left no-drag">
        <img src="/icon.png" alt="vyn logo" width={18} height={18} draggable={false} />
        <span class="title-name">vyn</span>
        <span class="title-divider" aria-hidden="true" />
        <ContextLabel view={currentView} />
      </div>
      <div class="title-right no-drag">
        <IconButton label="Toggle Mini Floating Timer Window" onClick={toggleFloatingTimer}>
          <PointerIcon size={16} />
        </IconButton>
        <div class="menu-anchor" ref={menuAnchor}>
          <IconButton
            ref={menuButton}
            label="Menu & Options"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            class={menuOpen ? "icon-button-active" : ""}
            onClick={() => setMenuOpen((open) => !open)}
          >
            <MenuIcon size={16} />
          </IconButton>
          {menuOpen && (
            <WorkspaceMenu
              currentView={currentView}
              anchor={menuAnchor}
              onClose={closeMenu}
              onSelectView={onSelectView}
              onOpenSettings={onOpenSettings}
            />
          )}
        </div>
        <span class="title-divider" aria-hidden="true" />
        <IconButton label="Minimize" class="window-button" onClick={() => void minimizeWindow()}>
          <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
            <rect x="0" y="4.5" width="10" height="1" fill="currentColor" />
          </svg>
        </IconButton>
        <IconButton
          label={maximized ? "Restore" : "Maximize"}
          class="window-button"
          onClick={() => void toggleMaximize()}
        >
          {maximized ? (
            <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
              <rect x="2.5" y="0.5" width="7" height="7" fill="none" stroke="currentColor" />
              <rect x="0.5" y="2.5" width="7" height="7" fill="var(--background)" stroke="currentColor" />
            </svg>
          ) : (
            <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
              <rect x="0.5" y="0.5" width="9" height="9" fill="none" stroke="currentColor" />
            </svg>
          )}
        </IconButton>
        <IconButton label="Close" class="window-button window-close" onClick={() => void closeWindow()}>
          <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
            <path d="M0.5 0.5 9.5 9.5M9.5 0.5 0.5 9.5" stroke="currentColor" stroke-width="1" />
          </svg>
        </IconButton>
      </div>
    </header>
  );
}
