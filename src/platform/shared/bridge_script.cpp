/*
 * Builds the JavaScript that gives a page its bridge, and the scripts and messages that carry
 * replies, events and resizes to it. The template leaves two gaps: the transport, which must
 * define post, and the window's label. Page calls go out through post; events and resizes come in
 * through deliverEvent and deliverResize, called either by the web message listener or by an
 * evaluated script. The kinds and field names written by the message builders must stay the same
 * as those the listener reads.
 */
#include "platform/shared/bridge_script.h"

namespace vyn::shared {
namespace {

// Every message to the core is one JSON object answered with one envelope
// ({"ok": …}, {"err": …} or {"bridgeError": "…"}). The bridge and the
// delivery functions are defined read-only so the page cannot replace them
// by accident. Only the top-level document gets them: frames never talk to
// the core.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.top !== window) return;
  const listeners = new Set();
  const resizeListeners = new Set();
  const report = (error) => console.error("Failed to deliver a vyn event:", error);
  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });
  const deliverEvent = (name, payload) => {
    for (const listener of [...listeners]) {
      try { listener(name, payload); } catch (error) { report(error); }
    }
  };
  const deliverResize = (state) => {
    for (const listener of [...resizeListeners]) {
      try { listener(state); } catch (error) { report(error); }
    }
  };
__TRANSPORT__
  const bridge = Object.freeze({
    label: __LABEL__,
    invoke(name, args) {
      return post({ kind: "invoke", name: String(name), args: args === undefined ? {} : args });
    },
    emit(name, payload) {
      post({ kind: "emit", name: String(name), payload: payload === undefined ? null : payload })
        .catch(report);
    },
    onEvent(listener) {
      listeners.add(listener);
      return () => { listeners.delete(listener); };
    },
    windowOp(op) {
      return post({ kind: "windowOp", op: String(op) });
    },
    onWindowResized(listener) {
      resizeListeners.add(listener);
      return () => { resizeListeners.delete(listener); };
    },
  });
  define("__VYN__", bridge);
  define("__VYN_DELIVER_EVENT__", deliverEvent);
  define("__VYN_DELIVER_RESIZE__", deliverResize);
})();
)JS";

// WebKitGTK's script message handler answers each message itself.
constexpr std::string_view kScriptMessageWithReply =
    R"JS(  const handler = window.webkit.messageHandlers.vyn;
  const post = (message) =>
    handler.postMessage(JSON.stringify(message)).then((answer) => JSON.parse(answer));)JS";

// WebView2's channel carries plain messages both ways: each call carries an
// id that its reply repeats; events and resizes arrive on the same channel,
// in the order the backend posted them, so a command's events always come
// before its reply.
constexpr std::string_view kWebMessages = R"JS(  const channel = window.chrome.webview;
  const pending = new Map();
  let nextId = 1;
  channel.addEventListener("message", (event) => {
    const message = event.data;
    if (message === null || typeof message !== "object") return;
    if (message.kind === "reply") {
      const settle = pending.get(message.id);
      if (settle) {
        pending.delete(message.id);
        settle(message.envelope);
      }
    } else if (message.kind === "event") {
      deliverEvent(String(message.name), message.payload);
    } else if (message.kind === "resize") {
      deliverResize({ maximized: message.maximized === true });
    }
  });
  const post = (message) => new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    channel.postMessage({ ...message, id });
  });)JS";

// Replaces the first occurrence only. The placeholder must be present: otherwise find returns npos
// and replace throws std::out_of_range.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

// Gives compact JSON with quotes and control characters escaped, so the result also serves as a
// JavaScript literal. Bytes that are not UTF-8 are replaced, where the default handler would
// throw.
std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string bridge_script(std::string_view label, BridgeTransport transport) {
  std::string script(kScript);
  // The gap sits after the deliver functions, which the web message listener calls, and before the
  // bridge object, whose methods call post.
  replace_once(script, "__TRANSPORT__",
               transport == BridgeTransport::kWebMessages ? kWebMessages : kScriptMessageWithReply);
  // The label goes in as a quoted literal, so main becomes "main" and a quote inside a label
  // cannot end the string early.
  replace_once(script, "__LABEL__", json_text(Json(std::string(label))));
  return script;
}

std::string event_delivery_script(std::string_view event, const CompactJson& payload) {
  const std::string& data = payload.text();
  // The test before the call makes the script do nothing in a document where the bridge was not
  // installed, instead of raising an error.
  std::string script = "window.__VYN_DELIVER_EVENT__ && window.__VYN_DELIVER_EVENT__(";
  // The 16 covers the quotes, separator and ending with some room for escapes. A name that needs
  // more only costs a reallocation.
  script.reserve(script.size() + event.size() + data.size() + 16);
  script += json_text(Json(std::string(event)));
  script += ", ";
  // The payload's JSON is placed directly as the second argument, so "timer:tick" with {"n":2}
  // ends in ("timer:tick", {"n":2}); and the listener receives an object, not a string.
  script += data;
  script += ");";
  return script;
}

std::string resize_delivery_script(bool maximized) {
  return std::string(
             "window.__VYN_DELIVER_RESIZE__ && window.__VYN_DELIVER_RESIZE__({maximized: ") +
         (maximized ? "true" : "false") + "});";
}

// The id must be the number the page sent with its call. The page looks it up in a Map, where 7
// and "7" are different keys, and drops a reply whose id is not pending.
Json reply_message(uint64_t id, Json envelope) {
  return Json{{"kind", "reply"}, {"id", id}, {"envelope", std::move(envelope)}};
}

Json event_message(std::string_view event, const Json& payload) {
  return Json{{"kind", "event"}, {"name", std::string(event)}, {"payload", payload}};
}

// The envelope must be one complete JSON value, as nothing checks it here. Id 7 with {"ok":true}
// gives {"kind":"reply","id":7,"envelope":{"ok":true}}.
std::string reply_message_text(uint64_t id, std::string_view envelope) {
  std::string text = "{\"kind\":\"reply\",\"id\":";
  text += std::to_string(id);
  text += ",\"envelope\":";
  text += envelope;
  text += '}';
  return text;
}

std::string event_message_text(std::string_view event, const CompactJson& payload) {
  const std::string& data = payload.text();
  std::string text = "{\"kind\":\"event\",\"name\":";
  // Quotes, the payload key and the closing brace take 14 of the 16 extra characters.
  text.reserve(text.size() + event.size() + data.size() + 16);
  // Only the name needs escaping; the payload is JSON text already, and dumping it again would
  // turn it into a string.
  text += json_text(Json(std::string(event)));
  text += ",\"payload\":";
  text += data;
  text += '}';
  return text;
}

// The page tests maximized === true, so the value has to be a JSON boolean; anything else would
// read as not maximized.
Json resize_message(bool maximized) { return Json{{"kind", "resize"}, {"maximized", maximized}}; }

}  // namespace vyn::shared
