// A core for unit tests, put in place of the transport with useTransport: it
// records every command and event a window sends, answers commands as the
// test scripts them, and delivers the events the test hands it.
import type { Envelope, Transport } from "../bridge/transport";
import { EventFanOut } from "../bridge/transport";

export type Handler = (args: Record<string, unknown>) => Envelope | Promise<Envelope>;

export class ScriptedCore implements Transport {
  /** Delivers events to the window's listeners: `core.fanOut.deliver(name, payload)`. */
  readonly fanOut = new EventFanOut();
  readonly calls: Array<[string, Record<string, unknown>]> = [];
  readonly emitted: Array<[string, unknown]> = [];
  /** Answers worked out from the arguments, by command name; they come first. */
  readonly handlers = new Map<string, Handler>();
  /** Fixed answers, by command name. */
  readonly answers = new Map<string, Envelope>();
  private readonly waiting: Array<(envelope: Envelope) => void> = [];

  /**
   * `held`: a command without a handler or a fixed answer waits until the
   * test calls `answer`, oldest first; otherwise it answers `{ ok: null }`.
   */
  constructor(
    readonly label = "main",
    private readonly unscripted: "held" | "null" = "null",
  ) {}

  async invoke(name: string, args: object): Promise<Envelope> {
    const read = args as Record<string, unknown>;
    this.calls.push([name, read]);
    const handler = this.handlers.get(name);
    if (handler) return handler(read);
    const answer = this.answers.get(name);
    if (answer) return answer;
    if (this.unscripted === "held") return new Promise((resolve) => this.waiting.push(resolve));
    return { ok: null };
  }

  /** Answers the oldest command still waiting. */
  answer(envelope: Envelope): void {
    const resolve = this.waiting.shift();
    if (!resolve) throw new Error("no command is waiting for an answer");
    resolve(envelope);
  }

  /** The arguments of every call of `name`, in order. */
  named(name: string): Array<Record<string, unknown>> {
    return this.calls.filter(([called]) => called === name).map(([, args]) => args);
  }

  async emit(name: string, payload: unknown): Promise<void> {
    this.emitted.push([name, payload]);
  }

  subscribe(name: string, handler: (payload: unknown) => void): () => void {
    return this.fanOut.add(name, handler).release;
  }

  mediaUrl(path: string): string {
    return path;
  }

  async windowOp(): Promise<Envelope> {
    return { ok: null };
  }

  onResized(): () => void {
    return () => {};
  }

  /** Who listens for the event stream's (re)connections. */
  readonly connected = new Set<() => void>();

  onConnected(listener: () => void): () => void {
    this.connected.add(listener);
    return () => this.connected.delete(listener);
  }

  /** The event stream (re)connects, as a browser page's does. */
  connect(): void {
    for (const listener of this.connected) listener();
  }
}
