/*
 * Builds the JavaScript that links a page to the core, as text only; running it in a view is the
 * caller's job. The constant script sets up the page's half: calls leave as JSON posted to the
 * handler and come back as promises, while events and resizes arrive through two global delivery
 * functions. The other builders write one-line calls to those functions, so the names on both
 * sides must stay the same. Listeners run from a copy of their set, and one that throws is
 * reported without stopping the rest.
 */
#include "platform/gtk/bridge_script.h"

namespace vyn::gtk {
namespace {

// Every message to the core is one JSON text posted to the handler, answered
// with one JSON text (the answer envelope). The delivery functions are
// defined read-only so the page cannot replace them by accident.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.vyn;
  const post = (message) =>
    handler.postMessage(JSON.stringify(message)).then((answer) => JSON.parse(answer));
  const listeners = new Set();
  const resizeListeners = new Set();
  const report = (error) => console.error("Failed to deliver a vyn event:", error);
  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });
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
  define("__VYN_DELIVER_EVENT__", (name, payload) => {
    for (const listener of [...listeners]) {
      try { listener(name, payload); } catch (error) { report(error); }
    }
  });
  define("__VYN_DELIVER_RESIZE__", (state) => {
    for (const listener of [...resizeListeners]) {
      try { listener(state); } catch (error) { report(error); }
    }
  });
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view label) {
  std::string script(kScript);
  const std::string placeholder = "__LABEL__";
  // Dumping the label as JSON adds quotes and escapes, so main becomes label: "main". Only the
  // first placeholder is replaced, and the script must contain one, or replace would throw.
  script.replace(script.find(placeholder), placeholder.size(), Json(std::string(label)).dump());
  return script;
}

std::string event_delivery_script(std::string_view event, const Json& payload) {
  // The && guard makes this a no-op in a page where the bridge is not defined.
  return "window.__VYN_DELIVER_EVENT__ && window.__VYN_DELIVER_EVENT__(" +
         Json(std::string(event)).dump() + ", " +
         payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
}

// For true the text ends in ({maximized: true}); so listeners receive an object with a real
// boolean.
std::string resize_delivery_script(bool maximized) {
  return std::string(
             "window.__VYN_DELIVER_RESIZE__ && window.__VYN_DELIVER_RESIZE__({maximized: ") +
         (maximized ? "true" : "false") + "});";
}

}  // namespace vyn::gtk
