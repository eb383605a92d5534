// The only path from the interface to the core. The transport is chosen once
// per page load: the desktop message channel when the window shell installed
// it, else the browser host's HTTP protocol.
import { createBrowserTransport } from "./browser";
import type { CommandAnswer, CommandName, InvokeArguments } from "./commands";
import { createDesktopTransport, desktopBridge } from "./desktop";
import type { Envelope, EventHandler, Transport, WindowOp } from "./transport";

export type { EventHandler } from "./transport";

/** A command's failure: the core's error value, or the bridge's text. */
export class BridgeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "BridgeError";
  }
}

let transport: Transport | undefined;

function current(): Transport {
  if (!transport) {
    const native = desktopBridge();
    transport = native ? createDesktopTransport(native) : createBrowserTransport(window.location);
  }
  return transport;
}

/** Replaces the transport; used by unit tests. */
export function useTransport(replacement: Transport): void {
  transport = replacement;
}

function unwrap<T>(envelope: Envelope): T {
  if ("ok" in envelope) return envelope.ok as T;
  if ("err" in envelope) throw envelope.err;
  throw new BridgeError(envelope.bridgeError);
}

/**
 * Calls a core command. Resolves with its result; rejects with the core's
 * error value (an AppError JSON form or, for clipboard commands, a text).
 */
export async function invoke<Name extends CommandName>(
  name: Name,
  ...args: InvokeArguments<Name>
): Promise<CommandAnswer<Name>> {
  return unwrap<CommandAnswer<Name>>(await current().invoke(name, args[0] ?? {}));
}

/** Subscribes to an event by name; call the returned function to release. */
export function listen<T = unknown>(name: string, handler: (payload: T) => void): () => void {
  return current().subscribe(name, handler as EventHandler);
}

/**
 * As `listen`, for a window that goes on without the event when it cannot
 * subscribe: the failure is logged and the release does nothing.
 */
export function listenOrLog<T = unknown>(name: string, handler: (payload: T) => void): () => void {
  try {
    return listen(name, handler);
  } catch (error) {
    console.error(`Failed to register ${name} listener:`, error);
    return () => {};
  }
}

/**
 * Calls `listener` each time this window's event stream is established (the
 * first time included) when events sent before that may have been missed, as
 * in a browser; returns release. A model fetches what it shows again then.
 */
export function onConnected(listener: () => void): () => void {
  return current().onConnected?.(listener) ?? (() => {});
}

/** Sends an event to every window, this one included. */
export function emit(name: string, payload: unknown): Promise<void> {
  return current().emit(name, payload);
}

/**
 * The address of a picture the core serves, for a path under "/media/"
 * whose segments are percent-encoded.
 */
export function mediaUrl(path: string): string {
  return current().mediaUrl(path);
}

/** The label of the window this document runs in ("main" when unknown). */
export function windowLabel(): string {
  return current().label || "main";
}

async function windowOp<T = unknown>(op: WindowOp): Promise<T> {
  return unwrap<T>(await current().windowOp(op));
}

export const currentWindow = {
  isMaximized: async (): Promise<boolean> => (await windowOp<unknown>("isMaximized")) === true,
  minimize: () => windowOp("minimize"),
  maximize: () => windowOp("maximize"),
  unmaximize: () => windowOp("unmaximize"),
  close: () => windowOp("close"),
  startDrag: () => windowOp("startDrag"),
  /** Calls the listener after every resize of this window; returns release. */
  onResized: (listener: () => void): (() => void) => current().onResized(listener),
};
