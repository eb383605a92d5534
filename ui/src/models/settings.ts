// The user's settings, kept by the core in "settings.json". Every window holds
// a copy: fetched when connected and again when the window gains focus, and
// replaced by each "settings:changed", so a switch flipped in one window shows
// in all of them at once. Nothing is changed here before the core answers:
// what the switches show is what the core does.
//
// "Start at login" is not among them: the desktop session's own autostart
// entry says it, so it is asked for each time the dialog shows it, and not
// known until the core has answered.
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";

export interface Settings {
  /** Copied text is recorded in the clipboard history. */
  history: boolean;
  /** Copied text that looks like a secret is not recorded. */
  sensitiveContent: boolean;
  /** While the mini timer shows, the live region says the minutes left once a minute. */
  announceMinutes: boolean;
  /** A task with a time gets a notice at that time (on when the core does not say). */
  reminders?: boolean;
  /** How many minutes before the task's time the notice comes: 0, 5, 10 or 15. */
  reminderLeadMinutes?: number;
  /** The program (and its arguments) run when a focus session ends; "" for none. */
  sessionEndCommand?: string;
}

/** The lead times the core accepts, in minutes. */
export const reminderLeadChoices = [0, 5, 10, 15] as const;

export const defaultSettings: Settings = { history: true, sensitiveContent: true, announceMinutes: true };

export const settingsChangedEvent = "settings:changed";

export function parseSettings(value: unknown): Settings | null {
  if (!value || typeof value !== "object") return null;
  const {
    history,
    sensitiveContent,
    announceMinutes = true,
    reminders,
    reminderLeadMinutes,
    sessionEndCommand,
  } = value as Record<string, unknown>;
  if (typeof history !== "boolean" || typeof sensitiveContent !== "boolean") return null;
  // A core from before the minute announcements does not send them: on.
  if (typeof announceMinutes !== "boolean") return null;
  const settings: Settings = { history, sensitiveContent, announceMinutes };
  // The day plan's settings, from a core that has them.
  if (typeof reminders === "boolean") settings.reminders = reminders;
  if (typeof reminderLeadMinutes === "number" && (reminderLeadChoices as readonly number[]).includes(reminderLeadMinutes)) {
    settings.reminderLeadMinutes = reminderLeadMinutes;
  }
  if (typeof sessionEndCommand === "string") settings.sessionEndCommand = sessionEndCommand;
  return settings;
}

export class SettingsModel {
  readonly settings = signal<Settings>(defaultSettings);
  /** The core has answered at least once. */
  readonly loaded = signal(false);
  /** Whether the session starts vyn at login; null until the core has answered. */
  readonly startAtLogin = signal<boolean | null>(null);
  /** A change of start at login is on its way. */
  readonly startAtLoginBusy = signal(false);
  /** Counts the questions about start at login, so only the latest answer is shown. */
  private startAtLoginAsks = 0;
  /** Bumped by every event, so a fetch that an event overtook is dropped. */
  private version = 0;

  /** Fetches now, on focus and when the event stream connects, follows "settings:changed"; returns release. */
  connect(): () => void {
    const releases = [
      listenOrLog<unknown>(settingsChangedEvent, (payload) => {
        this.version += 1;
        this.take(payload);
      }),
    ];
    const refresh = () => void this.refresh();
    refresh();
    window.addEventListener("focus", refresh);
    releases.push(() => window.removeEventListener("focus", refresh));
    releases.push(onConnected(refresh));
    return () => releases.forEach((release) => release());
  }

  async refresh(): Promise<void> {
    const asked = this.version;
    try {
      const answer = await invoke("get_settings");
      if (asked === this.version) this.take(answer);
    } catch (error) {
      console.error("Failed to get settings:", error);
    }
  }

  /** Changes the named switches; rejects with the core's error, changing nothing. */
  async update(change: Partial<Settings>): Promise<void> {
    const asked = this.version;
    const answer = await invoke("update_settings", { input: change });
    // An event that came meanwhile is at least as new (events arrive in order).
    if (asked === this.version) this.take(answer);
  }

  /** Asks the core again: the entry may have been made or removed elsewhere. */
  async readStartAtLogin(): Promise<void> {
    const asking = ++this.startAtLoginAsks;
    this.startAtLogin.value = null;
    try {
      const enabled = await invoke("get_start_at_login");
      if (asking === this.startAtLoginAsks) this.startAtLogin.value = enabled;
    } catch (error) {
      console.error("Failed to read start at login:", error);
    }
  }

  /**
   * Forgets what the core said, so the next look at the switch waits for a
   * fresh answer instead of offering one that may no longer hold; answers
   * still on their way are dropped.
   */
  forgetStartAtLogin(): void {
    this.startAtLoginAsks += 1;
    this.startAtLogin.value = null;
  }

  /** Turns start at login on or off; afterwards, whatever happened, shows what is there. */
  async setStartAtLogin(wanted: boolean): Promise<void> {
    const asking = ++this.startAtLoginAsks;
    this.startAtLoginBusy.value = true;
    let enabled: boolean | null = null;
    try {
      enabled = await invoke("set_start_at_login", { enabled: wanted });
    } catch (error) {
      console.error("Failed to change start at login:", error);
      try {
        enabled = await invoke("get_start_at_login");
      } catch {
        // The read failure was logged above.
      }
    } finally {
      this.startAtLoginBusy.value = false;
      if (enabled !== null && asking === this.startAtLoginAsks) this.startAtLogin.value = enabled;
    }
  }

  private take(value: unknown): void {
    const settings = parseSettings(value);
    if (!settings) return;
    this.settings.value = settings;
    this.loaded.value = true;
  }
}
