// What a page asks of the core through the desktop bridge, read from one
// message, and the envelopes that answer it ({"ok": …}, {"err": …} or
// {"bridgeError": "…"}), the same for every desktop backend. Thread-safe:
// pure functions.
#pragma once

#include <expected>
#include <string>

#include "app/dispatcher.h"
#include "common/json.h"
#include "platform/status.h"

namespace vyn::shared {

// The page's own window operations (the frame's buttons and drag handle).
enum class WindowOperation {
  kMinimize,
  kMaximize,
  kUnmaximize,
  kToggleMaximize,
  kIsMaximized,
  kClose,
  kStartDrag,
};

struct BridgeRequest {
  enum class Kind {
    kInvoke,           // run the command `name` with `value` as its arguments
    kEmit,             // send the event `name` with `value` as payload to every window
    kWindowOperation,  // `operation` on the page's own window
  };
  Kind kind = Kind::kInvoke;
  std::string name;
  Json value;
  WindowOperation operation = WindowOperation::kMinimize;
};

// Reads one message of the page. Failure: the bridge-error envelope to
// answer with.
std::expected<BridgeRequest, Json> read_bridge_request(const Json& message);

Json ok_envelope(Json value);
Json error_envelope(Json value);
Json bridge_error_envelope(std::string text);
// The envelope of a command's outcome, as compact text written around the
// outcome's text as it is (a long answer is never made a tree again).
std::string command_envelope_text(const DispatchOutcome& outcome);
// The envelope of a window operation's outcome: its value, or its failure text.
Json operation_envelope(const Outcome<Json>& outcome);

}  // namespace vyn::shared
