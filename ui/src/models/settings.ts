// The user's settings, kept by the core in "settings.json". Every window holds
// a copy: fetched when connected and again when the window gains focus, and
// replaced by each "settings:changed", so a switch flipped in one window shows
// in all of them at once. Nothing is changed here before the core answers:
// what the switches show is what the core does.
import { signal } from "@preact/signals";
import { invoke, listen } from "../bridge";

export interface Settings {
  /** Copied text is recorded in the clipboard history. */
  history: boolean;
  /** Copied text that looks like a secret is not recorded. */
  sensitiveContent: boolean;
  /** A task with a time gets a notice at that time (on when the core does not say). */
  reminders?: boolean;
  /** How many minutes before the task's time the notice comes: 0, 5, 10 or 15. */
  reminderLeadMinutes?: number;
  /** The program (and its arguments) run when a focus session ends; "" for none. */
  sessionEndCommand?: string;
}

/** The lead times the core accepts, in minutes. */
export const reminderLeadChoices = [0, 5, 10, 15] as const;

export const defaultSettings: Settings = { history: true, sensitiveContent: true };

export const settingsChangedEvent = "settings:changed";

export function parseSettings(value: unknown): Settings | null {
  if (!value || typeof value !== "object") return null;
  const { history, sensitiveContent, reminders, reminderLeadMinutes, sessionEndCommand } = value as Record<
    string,
    unknown
  >;
  if (typeof history !== "boolean" || typeof sensitiveContent !== "boolean") return null;
  const settings: Settings = { history, sensitiveContent };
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
  /** Bumped by every event, so a fetch that an event overtook is dropped. */
  private version = 0;

  /** Fetches now and on focus, follows "settings:changed"; returns release. */
  connect(): () => void {
    const releases: Array<() => void> = [];
    try {
      releases.push(
        listen<unknown>(settingsChangedEvent, (payload) => {
          this.version += 1;
          this.take(payload);
        }),
      );
    } catch (error) {
      console.error("Failed to register settings:changed listener:", error);
    }
    const refresh = () => void this.refresh();
    refresh();
    window.addEventListener("focus", refresh);
    releases.push(() => window.removeEventListener("focus", refresh));
    return () => releases.forEach((release) => release());
  }

  async refresh(): Promise<void> {
    const asked = this.version;
    try {
      const answer = await invoke<unknown>("get_settings");
      if (asked === this.version) this.take(answer);
    } catch (error) {
      console.error("Failed to get settings:", error);
    }
  }

  /** Changes the named switches; rejects with the core's error, changing nothing. */
  async update(change: Partial<Settings>): Promise<void> {
    const asked = this.version;
    const answer = await invoke<unknown>("update_settings", { input: change });
    // An event that came meanwhile is at least as new (events arrive in order).
    if (asked === this.version) this.take(answer);
  }

  private take(value: unknown): void {
    const settings = parseSettings(value);
    if (!settings) return;
    this.settings.value = settings;
    this.loaded.value = true;
  }
}
