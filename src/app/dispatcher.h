// Dispatcher: runs one command by name. Selects the row by the exact name,
// reads the arguments, runs the handler and encodes its answer. Holds no lock
// of its own; thread-safe.
#pragma once

#include <string_view>

#include "app/command.h"

namespace vyn {

struct DispatchOutcome {
  enum class Kind {
    Ok,           // value: the result
    Error,        // value: the AppError JSON form, or the clipboard error string
    BridgeError,  // value: the bridge's own text (unknown command, bad arguments)
  };
  Kind kind;
  CompactJson value;
};

class Dispatcher {
 public:
  explicit Dispatcher(AppContext& context) : context_(context) {}

  // Never throws: a handler that throws answers Internal with its message (and
  // the lock it held is poisoned on the way out).
  DispatchOutcome dispatch(std::string_view name, const Json& args) const;

  static bool knows(std::string_view name);

 private:
  AppContext& context_;
};

}  // namespace vyn
