// EventSink: delivers a named event with a JSON payload to every window.
// Delivery failures are swallowed: an event never changes a command's answer.
// Events emitted from one thread reach every window in emission order.
#pragma once

#include <string_view>

#include "common/compact_json.h"

namespace vyn {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // A payload may be written only when its text is first asked for; a sink
  // asks once, however many windows it delivers to, and only if one of them
  // listens.
  virtual void emit(std::string_view event, const CompactJson& payload) = 0;
};

}  // namespace vyn
