// The running copy's end of the command line's channel, the same for every
// transport (a Unix socket on Linux, a named pipe on Windows): one request
// line in, one answer line out (see cli/command_client.h). Only commands are
// heard, never a page's events or window operations, and each one goes
// through the dispatcher like a window's. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/dispatcher.h"

namespace vyn::shared {

// A request longer than this is refused unread: the longest standard input
// the command line sends, escaped as JSON text at its worst.
inline constexpr size_t kMaxCommandRequestBytes = 100u << 20;
// How long a client may take to send its request, and the running copy to
// write its answer, before the connection is dropped.
inline constexpr int kCommandChannelTimeoutMs = 10'000;

using CommandRunner = std::function<DispatchOutcome(std::string_view name, const Json& args)>;

// The answer line (with its line feed) to `request` (without it).
std::string answer_command_request(std::string_view request, const CommandRunner& run);

// The answer to a client of another user: nothing runs.
std::string refused_answer();

}  // namespace vyn::shared
