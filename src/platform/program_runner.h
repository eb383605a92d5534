// ProgramRunner: starts another program, without any shell, and says how it
// ended. Used for the command the settings name for the end of a focus session.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace vyn {

struct ProgramRun {
  // The program (found on PATH when it names no folder) and its arguments,
  // handed over as they are: nothing in them is expanded or interpreted.
  std::vector<std::string> arguments;
  // Added to the environment vyn runs in (replacing variables of the same name).
  std::vector<std::pair<std::string, std::string>> environment;
};

class ProgramRunner {
 public:
  // Called once when the program has ended: success for exit status 0, else
  // a text saying how it ended. Any thread.
  using Ended = std::function<void(Status outcome)>;

  virtual ~ProgramRunner() = default;
  // Starts `run` and returns at once; standard input is empty and the
  // program's output goes to vyn's own. Fails with a text when it cannot be
  // started (then `ended` is never called). Thread-safe.
  virtual Status start(const ProgramRun& run, Ended ended) = 0;
};

}  // namespace vyn
