// `vyn <verb>`: the command line for the running copy. Each verb is one row
// of a table (its words, options, usage and what it runs); every verb runs
// commands of the same command table the windows use, through a
// CommandClient, so no rule of the day plan, the notes or the clipboard
// history lives here: this file only reads options, picks the commands and
// writes their answers for a person (or, with --json, as the command
// answered them).
//
// Exit status: 0 when the commands succeeded, 1 when one failed or the copy
// could not be reached (one line on standard error), 2 for a usage error.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_client.h"

namespace vyn::cli {

inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

// The most a verb reads from standard input.
inline constexpr size_t kMaxInputBytes = 16u << 20;

struct CliIo {
  std::ostream& out;
  std::ostream& err;
  // All of standard input (at most kMaxInputBytes), or what went wrong.
  std::function<std::expected<std::string, std::string>()> read_input;
  // The wall clock (ms since the epoch), for "today".
  std::function<uint64_t()> now_ms;
};

// Whether `word` names a verb group ("task", "timer", "note", "clip", "show").
bool is_verb(std::string_view word);

// The verbs' usage lines for `vyn --help`, ending with a line feed.
std::string verbs_usage();

// Runs the verb in `args` (the arguments after the program name, the first
// being a verb group). Answers the exit status.
int run_verb(std::span<const std::string_view> args, CliIo& io, CommandClient& client);

}  // namespace vyn::cli
