// How many copies the core refused as secrets since it started. Only the
// count ever comes here, never anything of the text. Fetched when connected
// (and again when the event stream connects), then followed through
// "clipboard:skipped".
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";

/** The running count in a "clipboard:skipped" payload or a "get_skipped_captures" answer. */
export function sensitiveSkips(value: unknown): number | null {
  if (!value || typeof value !== "object") return null;
  const count = (value as { sensitive?: unknown }).sensitive;
  return typeof count === "number" && Number.isInteger(count) && count >= 0 ? count : null;
}

export class SkippedCaptures {
  readonly sensitive = signal(0);

  /** Returns release. */
  connect(): () => void {
    // The count only grows, so the larger of an answer and an event is the newer.
    const take = (value: unknown) => {
      const count = sensitiveSkips(value);
      if (count !== null) this.sensitive.value = Math.max(this.sensitive.value, count);
    };
    const release = listenOrLog<unknown>("clipboard:skipped", take);
    const fetch = () =>
      invoke("get_skipped_captures").then(take, (error) =>
        console.error("Failed to get skipped captures:", error),
      );
    void fetch();
    const releaseConnected = onConnected(() => void fetch());
    return () => {
      release();
      releaseConnected();
    };
  }
}
