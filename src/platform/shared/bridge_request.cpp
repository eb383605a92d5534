/*
 * Turns one JSON message from a page into a typed request, and turns results into the JSON
 * envelopes sent back. The reader looks at "kind" first and then at the fields that kind needs;
 * the first thing that does not fit ends the reading with a ready bridge-error envelope, so a
 * caller can send the failure on as it is.
 */
#include "platform/shared/bridge_request.h"

#include <array>
#include <string_view>
#include <utility>

namespace vyn::shared {
namespace {

// Names match exactly, case included. The size must equal the number of rows: a larger one would
// add rows with an empty name, which a message without "op" would then match.
constexpr std::array<std::pair<std::string_view, WindowOperation>, 7> kOperations = {{
    {"minimize", WindowOperation::kMinimize},
    {"maximize", WindowOperation::kMaximize},
    {"unmaximize", WindowOperation::kUnmaximize},
    {"toggleMaximize", WindowOperation::kToggleMaximize},
    {"isMaximized", WindowOperation::kIsMaximized},
    {"close", WindowOperation::kClose},
    {"startDrag", WindowOperation::kStartDrag},
}};

}  // namespace

std::expected<BridgeRequest, Json> read_bridge_request(const Json& message) {
  // The order matters: on a const object, operator[] needs the key to exist, so contains has to
  // come first.
  if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string()) {
    return std::unexpected(bridge_error_envelope("malformed bridge message"));
  }
  const std::string kind = message["kind"].get<std::string>();
  BridgeRequest request;
  if (kind == "invoke") {
    const Json* name = message.contains("name") ? &message["name"] : nullptr;
    if (name == nullptr || !name->is_string()) {
      return std::unexpected(bridge_error_envelope("command name must be a string"));
    }
    // Only a missing "args" becomes {}; an explicit null is kept and refused by the check below.
    Json args = message.contains("args") ? message["args"] : Json::object();
    if (!args.is_object()) {
      return std::unexpected(bridge_error_envelope("arguments must be an object"));
    }
    request.kind = BridgeRequest::Kind::kInvoke;
    request.name = name->get<std::string>();
    request.value = std::move(args);
    return request;
  }
  if (kind == "emit") {
    const Json* name = message.contains("name") ? &message["name"] : nullptr;
    if (name == nullptr || !name->is_string()) {
      return std::unexpected(bridge_error_envelope("event name must be a string"));
    }
    request.kind = BridgeRequest::Kind::kEmit;
    request.name = name->get<std::string>();
    // A missing payload and a null one end up the same, since Json() is null.
    request.value = message.contains("payload") ? message["payload"] : Json();
    return request;
  }
  if (kind == "windowOp") {
    // A missing or non-string "op" reads as "", which matches no row and is refused below.
    const std::string op =
        message.contains("op") && message["op"].is_string() ? message["op"].get<std::string>() : "";
    for (const auto& [text, operation] : kOperations) {
      if (text == op) {
        request.kind = BridgeRequest::Kind::kWindowOperation;
        request.operation = operation;
        return request;
      }
    }
    return std::unexpected(bridge_error_envelope("unknown window operation: " + op));
  }
  return std::unexpected(bridge_error_envelope("unknown bridge message: " + kind));
}

Json ok_envelope(Json value) { return Json{{"ok", std::move(value)}}; }

Json error_envelope(Json value) { return Json{{"err", std::move(value)}}; }

Json bridge_error_envelope(std::string text) { return Json{{"bridgeError", std::move(text)}}; }

std::string command_envelope_text(const DispatchOutcome& outcome) {
  // The starting key covers every outcome kind other than Ok and Error.
  std::string_view key = "bridgeError";
  if (outcome.kind == DispatchOutcome::Kind::Ok) key = "ok";
  if (outcome.kind == DispatchOutcome::Kind::Error) key = "err";
  const std::string& value = outcome.value.text();
  std::string text;
  // The 5 counts the punctuation: two characters before the key, two after it and the closing
  // brace. For "ok" with [] that gives 2 + 2 + 5 = 9, the length of {"ok":[]}.
  text.reserve(value.size() + key.size() + 5);
  text += "{\"";
  text += key;
  text += "\":";
  text += value;
  text += '}';
  return text;
}

Json operation_envelope(const Outcome<Json>& outcome) {
  if (!outcome) return error_envelope(outcome.error());
  return ok_envelope(*outcome);
}

}  // namespace vyn::shared
