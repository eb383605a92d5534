// The day plan's sync settings as the core reports them ("get_sync_status"):
// the sync folder, this computer's name and the other computers seen there
// with the time of their latest change. Replaced by every "sync:changed", so
// a computer that turns up or renames itself shows while the dialog is open,
// and fetched again when the event stream connects.
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";

export interface SyncDevice {
  deviceId: string;
  /** As that computer names itself; null until its record arrived. */
  name: string | null;
  /** Epoch ms of its latest change, or null when none has arrived. */
  lastChangeAt: number | null;
  /** Its folder is in the sync folder now (false: it left; what it brought stays). */
  present: boolean;
}

export interface SyncStatus {
  folder: string;
  defaultFolder: string;
  isDefault: boolean;
  deviceId: string;
  deviceName: string;
  /** Why sync cannot work right now, or null. */
  problem: string | null;
  devices: SyncDevice[];
}

/**
 * The answer of the desktop's folder dialog: "chosen" (the sync folder is that
 * folder now), "cancelled", or "unavailable" (there is no dialog here, as in a
 * browser: the folder is typed in).
 */
export interface SyncFolderChoice {
  outcome: "chosen" | "cancelled" | "unavailable";
  status: SyncStatus;
}

export const syncChangedEvent = "sync:changed";

function isDevice(value: unknown): value is SyncDevice {
  if (!value || typeof value !== "object") return false;
  const { deviceId, name, lastChangeAt, present } = value as Record<string, unknown>;
  return (
    typeof deviceId === "string" &&
    (name === null || typeof name === "string") &&
    (lastChangeAt === null || typeof lastChangeAt === "number") &&
    typeof present === "boolean"
  );
}

export function parseSyncStatus(value: unknown): SyncStatus | null {
  if (!value || typeof value !== "object") return null;
  const status = value as Record<string, unknown>;
  const { folder, defaultFolder, isDefault, deviceId, deviceName, problem, devices } = status;
  if (
    typeof folder !== "string" ||
    typeof defaultFolder !== "string" ||
    typeof isDefault !== "boolean" ||
    typeof deviceId !== "string" ||
    typeof deviceName !== "string" ||
    (problem !== null && typeof problem !== "string") ||
    !Array.isArray(devices) ||
    !devices.every(isDevice)
  ) {
    return null;
  }
  return { folder, defaultFolder, isDefault, deviceId, deviceName, problem, devices };
}

/** "Last change Dec 12, 3:04 PM", in the page's time zone unless one is given. */
export function lastChangeText(at: number | null, timeZone?: string): string {
  if (at === null) return "No changes yet";
  const when = new Date(at).toLocaleString("en-US", {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
    ...(timeZone ? { timeZone } : {}),
  });
  return `Last change ${when}`;
}

/** The text of a command's failure: an AppError's message, or the bridge's. */
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object") {
    const values = Object.values(error as Record<string, unknown>);
    if (values.length === 1 && typeof values[0] === "string") return values[0];
  }
  return "Something went wrong";
}

export class SyncModel {
  readonly status = signal<SyncStatus | null>(null);
  /** Bumped by every event, so a fetch that an event overtook is dropped. */
  private version = 0;

  /** Fetches now and when the event stream connects, follows "sync:changed"; returns release. */
  connect(): () => void {
    const releases = [
      listenOrLog<unknown>(syncChangedEvent, (payload) => {
        this.version += 1;
        this.take(payload);
      }),
    ];
    const refresh = () => void this.refresh();
    refresh();
    releases.push(onConnected(refresh));
    return () => releases.forEach((release) => release());
  }

  async refresh(): Promise<void> {
    const asked = this.version;
    try {
      const answer = await invoke("get_sync_status");
      if (asked === this.version) this.take(answer);
    } catch (error) {
      console.error("Failed to get sync status:", error);
    }
  }

  /** Moves to `folder` (null: the default one). Rejects with the reason as text. */
  async useFolder(folder: string | null): Promise<void> {
    await this.change(() => invoke("set_sync_folder", { folder }));
  }

  /**
   * Asks for another folder with the desktop's dialog; answers what the person
   * did, or "unavailable" where there is no dialog. Rejects with the reason as
   * text (a chosen folder that cannot be used, a dialog that cannot be shown).
   */
  async chooseFolder(): Promise<SyncFolderChoice["outcome"]> {
    let outcome: SyncFolderChoice["outcome"] = "unavailable";
    await this.change(async () => {
      const choice = await invoke("choose_sync_folder");
      // An answer of another shape: as without a dialog, the field stays.
      if (["chosen", "cancelled", "unavailable"].includes(choice?.outcome)) outcome = choice.outcome;
      return choice?.status;
    });
    return outcome;
  }

  /** Renames this computer. Rejects with the reason as text. */
  async rename(name: string): Promise<void> {
    await this.change(() => invoke("set_device_name", { name }));
  }

  /** Sends a change; its answer is the status unless an event came meanwhile. */
  private async change(send: () => Promise<SyncStatus>): Promise<void> {
    const asked = this.version;
    let answer: unknown;
    try {
      answer = await send();
    } catch (error) {
      throw new Error(failureText(error));
    }
    if (asked === this.version) this.take(answer);
  }

  private take(value: unknown): void {
    const status = parseSyncStatus(value);
    if (status) this.status.value = status;
  }
}
