// The user's settings, kept by the core in "settings.json". Every window holds
// a copy: fetched when connected and again when the window gains focus, and
// replaced by each "settings:changed", so a switch flipped in one window shows
// in all of them at once. Nothing is changed here before the core answers:
// what the switches show is what the core does.
import { signal } from "@preact/signals";
import { invoke, listen, onConnected } from "../bridge";

export interface Settings {
  /** Copied text is recorded in the clipboard history. */
  history: boolean;
  /** Copied text that looks like a secret is not recorded. */
  sensitiveContent: boolean;
}

export const defaultSettings: Settings = { history: true, sensitiveContent: true };

export const settingsChangedEvent = "settings:changed";

export function parseSettings(value: unknown): Settings | null {
  if (!value || typeof value !== "object") return null;
  const { history, sensitiveContent } = value as Record<string, unknown>;
  if (typeof history !== "boolean" || typeof sensitiveContent !== "boolean") return null;
  return { history, sensitiveContent };
}

export class SettingsModel {
  readonly settings = signal<Settings>(defaultSettings);
  /** The core has answered at least once. */
  readonly loaded = signal(false);
  /** Bumped by every event, so a fetch that an event overtook is dropped. */
  private version = 0;

  /** Fetches now, on focus and when the event stream connects, follows "settings:changed"; returns release. */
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
    releases.push(onConnected(refresh));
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
