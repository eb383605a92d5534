// The settings dialog: theme choice, start at login, the switches the core
// keeps in its settings (every window's switches follow them), the storage
// place and the keyboard shortcuts. Escape, the backdrop, the close button and
// "Done" close it, and the focus goes back to where it was before it opened
// (or to `returnFocus` when that is gone, as the menu entry that opened it is).
import { useLayoutEffect, useRef } from "preact/hooks";
import { settingsModel, themeController } from "../../models/app";
import type { Settings } from "../../models/settings";
import type { ThemePreference } from "../../models/theme";
import { CloseIcon, SettingsIcon } from "../../icons";
import { IconButton } from "../common/IconButton";
import { RadioGroup } from "../common/RadioGroup";
import { Row, Switch } from "./settingsControls";
import { ClipboardStorageRow } from "./ClipboardStorageRow";
import { DayPlanSettings } from "./DayPlanSettings";
import { DesktopShortcutsSection } from "./DesktopShortcutsSection";
import { StartAtLoginRow } from "./StartAtLoginRow";
import { SyncSection } from "./SyncSection";

const themeChoices: Array<{ value: ThemePreference; label: string }> = [
  { value: "system", label: "System" },
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
];

const shortcuts: Array<[string, string]> = [
  ["Search & Command", "Ctrl + K"],
  ["Clipboard Command Panel", "Ctrl + Shift + V"],
  ["Quick Note Capture", "Ctrl + Shift + Space"],
  ["Toggle Notes Sidebar", "Ctrl + \\"],
  ["Done / Save Quick Note", "Ctrl + Enter"],
];

interface Props {
  onClose: () => void;
  returnFocus?: { current: HTMLElement | null };
}

/** The controls Tab stops at, in order. */
const tabStops = "button:not(:disabled):not([tabindex='-1']), input:not(:disabled):not([tabindex='-1'])";

export function SettingsDialog({ onClose, returnFocus }: Props) {
  const { history, sensitiveContent: sensitive, announceMinutes } = settingsModel.settings.value;
  const setSwitch = (change: Partial<Settings>) => {
    settingsModel.update(change).catch((error) => console.error("Failed to update settings:", error));
  };
  const card = useRef<HTMLDivElement>(null);
  const preference = themeController.themePreference.value;

  // In the commit, not after it: the focus moves in as the dialog appears (so
  // Escape or Tab pressed as soon as it opens is not lost) and back as it
  // goes, never resting on the page in between.
  useLayoutEffect(() => {
    const previousFocus = document.activeElement as HTMLElement | null;
    card.current?.focus({ preventScroll: true });
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose();
      } else if (event.key === "Tab" && card.current) {
        // Keeps keyboard focus inside the dialog while it is open.
        const focusable = [...card.current.querySelectorAll<HTMLElement>(tabStops)];
        const first = focusable[0];
        const last = focusable[focusable.length - 1];
        const active = document.activeElement;
        if (event.shiftKey && (active === first || active === card.current)) {
          event.preventDefault();
          last?.focus();
        } else if (!event.shiftKey && active === last) {
          event.preventDefault();
          first?.focus();
        }
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      const back =
        previousFocus && previousFocus.isConnected && previousFocus !== document.body
          ? previousFocus
          : returnFocus?.current;
      back?.focus?.({ preventScroll: true });
    };
  }, [onClose, returnFocus]);

  return (
    <div class="modal-backdrop modal-backdrop-enter" onClick={onClose}>
      <div
        class="modal-card modal-card-enter"
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        tabIndex={-1}
        ref={card}
        onClick={(event) => event.stopPropagation()}
      >
        <div class="modal-header">
          <SettingsIcon size={16} />
          <h2 id="settings-title">Settings</h2>
          <IconButton label="Close (Esc)" class="modal-close" onClick={onClose}>
            <CloseIcon size={16} />
          </IconButton>
        </div>
        <div class="modal-body">
          <section>
            <h3>Appearance</h3>
            <Row label="Theme" help="Select your preferred color scheme">
              <RadioGroup
                label="Theme"
                choices={themeChoices}
                value={preference}
                onChoose={(choice) => themeController.setThemePreference(choice)}
              />
            </Row>
          </section>
          <section>
            <h3>Startup</h3>
            <StartAtLoginRow />
          </section>
          <DayPlanSettings />
          <section>
            <h3>Clipboard &amp; Workspace</h3>
            <Row label="History" help="Store clipboard & task history locally">
              <Switch label="History" checked={history} onChange={(on) => setSwitch({ history: on })} />
            </Row>
            <ClipboardStorageRow />
            <Row label="Storage" help="Local storage location">
              <span class="mono settings-path">~/.vyn_data/notes</span>
            </Row>
          </section>
          <section>
            <h3>Privacy</h3>
            <Row label="Sensitive content" help="Detect sensitive information in local captures">
              <Switch
                label="Sensitive content"
                checked={sensitive}
                onChange={(on) => setSwitch({ sensitiveContent: on })}
              />
            </Row>
          </section>
          <section>
            <h3>Accessibility</h3>
            <Row label="Announce minutes left" help="While the mini timer shows, screen readers hear the minutes left">
              <Switch
                label="Announce minutes left"
                checked={announceMinutes}
                onChange={(on) => setSwitch({ announceMinutes: on })}
              />
            </Row>
          </section>
          <SyncSection />
          <DesktopShortcutsSection />
          <section>
            <h3>Keyboard Shortcuts</h3>
            <div class="shortcut-list">
              {shortcuts.map(([label, keys]) => (
                <div class="shortcut-row" key={label}>
                  <span>{label}</span>
                  <span class="keycap">{keys}</span>
                </div>
              ))}
            </div>
          </section>
        </div>
        <div class="modal-footer">
          <button type="button" class="button-filled" onClick={onClose}>
            Done
          </button>
        </div>
      </div>
    </div>
  );
}
