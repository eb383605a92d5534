// Pipe transfers on the GLib main loop: reading what another program writes
// into a pipe until it closes its end, and writing a text into a pipe another
// program reads, as clipboard exchanges between programs do.
//
// Neither ever blocks the loop: the descriptor is made non-blocking and
// watched by an fd source. Both are bounded: a reader takes at most
// `max_bytes` and gives up when the other side has not finished within
// `limit` (a program that never closes its end must not leave the caller
// waiting), a writer gives up after `limit` too. A reader on the other end
// that goes away early ends a write quietly (no SIGPIPE).
//
// Threading: start them on the thread that runs the default main context;
// `done` runs there, exactly once, and the transfer frees itself after.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace vyn {

struct PipeLimits {
  size_t max_bytes = 1 << 20;
  std::chrono::milliseconds limit{5000};
};

// How the failure of a read that met max_bytes begins.
inline constexpr std::string_view kLargerThanAllowed = "the offered data is larger than ";

// Reads `fd` (taken over, closed when done) to its end. `done` receives the
// bytes, or a failure when there were more than max_bytes (its text begins
// with kLargerThanAllowed), the time ran out or the read failed.
void read_pipe(int fd, PipeLimits limits, std::function<void(Outcome<std::string>)> done);

// Writes `bytes` to `fd` (taken over, closed when done). `done`, if given,
// receives whether everything was written.
void write_pipe(int fd, std::string bytes, std::chrono::milliseconds limit,
                std::function<void(Status)> done = nullptr);

}  // namespace vyn
