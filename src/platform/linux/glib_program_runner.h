// GlibProgramRunner: starts programs with g_spawn (no shell: the arguments go
// to the program as they are, the program is found on PATH), standard input
// from /dev/null, output to vyn's own. How each one ended is heard on the
// default main context (GTK's event loop), which must be running for `ended`
// to be called.
//
// Thread-safe.
#pragma once

#include "platform/program_runner.h"

namespace vyn {

class GlibProgramRunner final : public ProgramRunner {
 public:
  Status start(const ProgramRun& run, Ended ended) override;
};

}  // namespace vyn
