// The shape both transports give the rest of the bridge. Only this folder
// knows how a page reaches the core; views use the functions of index.ts.

export type Envelope = { ok: unknown } | { err: unknown } | { bridgeError: string };

export type WindowOp =
  | "minimize"
  | "maximize"
  | "unmaximize"
  | "toggleMaximize"
  | "close"
  | "startDrag"
  | "isMaximized";

export type EventHandler = (payload: unknown) => void;

export interface Transport {
  readonly label: string;
  invoke(name: string, args: object): Promise<Envelope>;
  emit(name: string, payload: unknown): Promise<void>;
  subscribe(name: string, handler: EventHandler): () => void;
  windowOp(op: WindowOp): Promise<Envelope>;
  onResized(listener: () => void): () => void;
  /**
   * The address a page loads a picture of the core from, for a path under
   * "/media/" (already percent-encoded): the document server's own, with the
   * browser host's token where pictures need one.
   */
  mediaUrl(path: string): string;
  /**
   * Calls `listener` each time the event stream is established, the first
   * time included; returns release. Only a transport whose events can be
   * missed has it: the browser's stream reaches the core a moment after the
   * page starts and again after every reconnection, and what the core sent
   * before that is not delivered.
   */
  onConnected?(listener: () => void): () => void;
}

/** Fans one stream of (name, payload) deliveries out to listeners by name. */
export class EventFanOut {
  private readonly handlers = new Map<string, Set<EventHandler>>();

  add(name: string, handler: EventHandler): { release: () => void; first: boolean } {
    let set = this.handlers.get(name);
    const first = !set;
    if (!set) {
      set = new Set();
      this.handlers.set(name, set);
    }
    // The same function may be registered twice; each registration gets its
    // own wrapper so releasing one never drops the other.
    const entry: EventHandler = (payload) => handler(payload);
    set.add(entry);
    return {
      first,
      release: () => {
        set.delete(entry);
      },
    };
  }

  deliver(name: string, payload: unknown): void {
    const set = this.handlers.get(name);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`Failed to handle ${name} event:`, error);
      }
    }
  }
}
