// EventSink: delivers a named event with a JSON payload to every window.
// Delivery failures are swallowed: an event never changes a command's answer.
// Events emitted from one thread reach every window in emission order.
#pragma once

#include <string_view>

#include "common/json.h"

namespace vyn {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace vyn
