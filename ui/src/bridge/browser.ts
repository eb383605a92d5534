// The browser transport: the HTTP protocol of `vyn --serve`. The access
// token comes from the URL fragment; events arrive on one shared EventSource.
// The stream reaches the core a moment after the page's first commands, and
// after a dropped connection the browser opens it again: events sent in
// between never arrive, so each opening is announced (`onConnected`) for the
// models to fetch what they show again.
import { EventFanOut, type Envelope, type Transport } from "./transport";

export function tokenFromFragment(hash: string): string {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  return new URLSearchParams(fragment).get("token") ?? "";
}

export function labelFromQuery(search: string): string {
  return new URLSearchParams(search).get("window") || "main";
}

async function readEnvelope(response: Response): Promise<Envelope> {
  const text = await response.text();
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    throw new Error(`HTTP ${response.status}: ${text}`);
  }
  if (body && typeof body === "object" && ("ok" in body || "err" in body || "bridgeError" in body)) {
    return body as Envelope;
  }
  throw new Error(`HTTP ${response.status}: ${text}`);
}

export function createBrowserTransport(location: Location): Transport {
  const token = tokenFromFragment(location.hash);
  const label = labelFromQuery(location.search);
  const fanOut = new EventFanOut();
  const connectedListeners = new Set<() => void>();
  let source: EventSource | undefined;

  const post = async (path: string, body: unknown): Promise<Envelope> => {
    const response = await fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Vyn-Token": token },
      body: JSON.stringify(body),
    });
    return readEnvelope(response);
  };

  const eventSource = (): EventSource => {
    if (!source) {
      source = new EventSource(`/events?token=${encodeURIComponent(token)}`);
      source.addEventListener("open", () => {
        for (const listener of [...connectedListeners]) {
          try {
            listener();
          } catch (error) {
            console.error("Failed to handle the event stream's connection:", error);
          }
        }
      });
    }
    return source;
  };

  return {
    label,
    invoke: (name, args) => post(`/invoke/${encodeURIComponent(name)}`, args),
    async emit(name, payload) {
      const envelope = await post(`/emit/${encodeURIComponent(name)}`, payload ?? null);
      if (!("ok" in envelope)) throw "err" in envelope ? envelope.err : envelope.bridgeError;
    },
    subscribe(name, handler) {
      const stream = eventSource();
      const { release, first } = fanOut.add(name, handler);
      if (first) {
        stream.addEventListener(name, (message) => {
          let payload: unknown = null;
          try {
            payload = JSON.parse((message as MessageEvent<string>).data);
          } catch {
            // A malformed payload still reaches listeners, as null.
          }
          fanOut.deliver(name, payload);
        });
      }
      return release;
    },
    windowOp: (op) => post(`/window/${encodeURIComponent(label)}/${op}`, {}),
    // An image's request carries no header of the page's: the token goes in
    // the query, as the event stream's does.
    mediaUrl: (path) => `${path}?token=${encodeURIComponent(token)}`,
    onResized(listener) {
      const handler = () => listener();
      window.addEventListener("resize", handler);
      return () => window.removeEventListener("resize", handler);
    },
    onConnected(listener) {
      eventSource();
      // Each registration on its own, as with event listeners.
      const entry = () => listener();
      connectedListeners.add(entry);
      return () => {
        connectedListeners.delete(entry);
      };
    },
  };
}
