// The desktop transport: the web view's message channel that the desktop
// backend installs as window.__VYN__ before any page script runs.
import { EventFanOut, type Envelope, type Transport, type WindowOp } from "./transport";

export interface VynDesktopBridge {
  label: string;
  invoke(name: string, args: object): Promise<Envelope>;
  emit(name: string, payload: unknown): void;
  onEvent(listener: (name: string, payload: unknown) => void): () => void;
  windowOp(op: WindowOp): Promise<Envelope>;
  onWindowResized(listener: (state: { maximized: boolean }) => void): () => void;
}

export function desktopBridge(): VynDesktopBridge | undefined {
  const candidate = (globalThis as { __VYN__?: VynDesktopBridge }).__VYN__;
  return candidate && typeof candidate.invoke === "function" ? candidate : undefined;
}

export function createDesktopTransport(native: VynDesktopBridge): Transport {
  const fanOut = new EventFanOut();
  let attached = false;
  return {
    label: native.label,
    invoke: (name, args) => native.invoke(name, args),
    emit: async (name, payload) => native.emit(name, payload),
    subscribe(name, handler) {
      if (!attached) {
        native.onEvent((eventName, payload) => fanOut.deliver(eventName, payload));
        attached = true;
      }
      return fanOut.add(name, handler).release;
    },
    windowOp: (op) => native.windowOp(op),
    onResized: (listener) => native.onWindowResized(() => listener()),
    // The window shell serves pictures on the documents' own origin.
    mediaUrl: (path) => path,
  };
}
