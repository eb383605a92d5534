// The popover under the title bar's menu button: the workspaces, the
// secondary windows and the settings. Every entry closes the menu.
import type { ComponentChildren } from "preact";
import { useCallback, useLayoutEffect, useRef } from "preact/hooks";
import { invoke } from "../../bridge";
import {
  CalendarIcon,
  ChartIcon,
  ClipboardIcon,
  HistoryIcon,
  NotebookIcon,
  PointerIcon,
  SettingsIcon,
  SparklesIcon,
} from "../../icons";
import { useOutsidePress } from "../common/useOutsidePress";
import { toggleFloatingTimer } from "./windowControls";

export type Workspace = "today" | "focus" | "notes" | "history";

interface Props {
  currentView: Workspace;
  anchor: { current: HTMLElement | null };
  /** Closes the menu; `returnFocus` when the keyboard or a choice closed it. */
  onClose: (returnFocus: boolean) => void;
  onSelectView: (view: Workspace) => void;
  onOpenSettings: () => void;
}

function Entry(props: {
  icon: ComponentChildren;
  label: string;
  current?: boolean;
  keycap?: string;
  secondary?: boolean;
  onChoose: () => void;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      class={`menu-entry ${props.current ? "menu-entry-current" : ""} ${props.secondary ? "menu-entry-secondary" : ""}`}
      aria-current={props.current ? "true" : undefined}
      onClick={props.onChoose}
    >
      <span class="menu-entry-icon">{props.icon}</span>
      <span class="menu-entry-label">{props.label}</span>
      {props.keycap && <span class="keycap">{props.keycap}</span>}
    </button>
  );
}

export function WorkspaceMenu({ currentView, anchor, onClose, onSelectView, onOpenSettings }: Props) {
  const menu = useRef<HTMLDivElement>(null);
  const closeByPress = useCallback(() => onClose(false), [onClose]);
  useOutsidePress(true, [anchor], closeByPress);

  // Focused and listening from the commit that shows the menu, not after the
  // next frame: the first entry has the focus, and a key pressed as soon as
  // it opens is not lost.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose(true);
        return;
      }
      if (event.key === "Tab") {
        // Tab leaves the menu as Escape does and goes on from its button.
        onClose(true);
        return;
      }
      if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
      const items = [...(menu.current?.querySelectorAll<HTMLElement>("[role='menuitem']") ?? [])];
      if (items.length === 0) return;
      event.preventDefault();
      const at = items.indexOf(document.activeElement as HTMLElement);
      const step = event.key === "ArrowDown" ? 1 : -1;
      items[(at + step + items.length) % items.length].focus();
    };
    document.addEventListener("keydown", onKeyDown);
    menu.current?.querySelector<HTMLElement>("[role='menuitem']")?.focus({ preventScroll: true });
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  const choose = (action: () => void) => () => {
    onClose(true);
    action();
  };

  return (
    <div class="workspace-menu popover-enter" role="menu" aria-label="Menu & Options" ref={menu}>
      <div class="menu-heading">Workspace</div>
      <Entry
        icon={<CalendarIcon size={15} />}
        label="Today Planner"
        current={currentView === "today"}
        onChoose={choose(() => onSelectView("today"))}
      />
      <Entry
        icon={<ChartIcon size={15} />}
        label="Focus History"
        current={currentView === "focus"}
        onChoose={choose(() => onSelectView("focus"))}
      />
      <Entry
        icon={<NotebookIcon size={15} />}
        label="Notes Workspace"
        current={currentView === "notes"}
        onChoose={choose(() => onSelectView("notes"))}
      />
      <Entry
        icon={<HistoryIcon size={15} />}
        label="Clipboard History"
        current={currentView === "history"}
        onChoose={choose(() => onSelectView("history"))}
      />
      <div class="menu-divider" role="separator" />
      <Entry
        icon={<ClipboardIcon size={15} />}
        label="Clipboard Panel"
        keycap="Ctrl+Shift+V"
        onChoose={choose(() =>
          invoke("open_clipboard_panel").catch((error) =>
            console.error("Failed to open clipboard panel:", error),
          ),
        )}
      />
      <Entry
        icon={<NotebookIcon size={15} />}
        label="Quick Note"
        keycap="Ctrl+Shift+Space"
        onChoose={choose(() =>
          invoke("open_quick_note_window").catch((error) =>
            console.error("Failed to open quick note:", error),
          ),
        )}
      />
      <Entry icon={<PointerIcon size={15} />} label="Mini Float Timer" onChoose={choose(toggleFloatingTimer)} />
      <Entry icon={<SettingsIcon size={15} />} label="Settings" onChoose={choose(onOpenSettings)} />
      <div class="menu-divider" role="separator" />
      <Entry icon={<SparklesIcon size={15} />} label="Future Modules" secondary onChoose={choose(() => {})} />
    </div>
  );
}
