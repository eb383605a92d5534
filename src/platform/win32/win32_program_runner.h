// Win32ProgramRunner: starts programs with CreateProcessW, without cmd.exe:
// the arguments are quoted so the program's own command-line reader
// (CommandLineToArgvW, the C runtime's) gives back exactly the words it was
// handed, the program is found as CreateProcessW finds it (the folder of
// vyn.exe, the system folders, PATH), it has no console window of its own,
// and its environment is vyn's with the run's variables set. A small thread
// waits for it to end.
//
// Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/program_runner.h"

namespace vyn::win32 {

// The command line that hands `arguments` to a program unchanged.
std::wstring quoted_command_line(const std::vector<std::wstring>& arguments);

class Win32ProgramRunner final : public ProgramRunner {
 public:
  Status start(const ProgramRun& run, Ended ended) override;
};

}  // namespace vyn::win32
