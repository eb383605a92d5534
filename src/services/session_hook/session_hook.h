// The session-end command: the program the settings name, started when a
// focus session ends, with what ended in its environment and never in its
// arguments:
//   VYN_TASK_TITLE      the session's task title ("" when it had none)
//   VYN_TASK_ID         the task's id ("" when it had none)
//   VYN_OUTCOME         "completed" or "stopped"
//   VYN_FOCUSED_SECONDS the time counted down, pauses left out
// The command's text becomes the program and its arguments by
// split_command_words(), without any shell. That it cannot be started, or
// ends with a status other than 0, is one warning line; nothing else happens.
//
// Thread-safe as far as the platform's program runner is.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/program_runner.h"

namespace vyn {

struct EndedSession {
  std::string task_id;
  std::string task_title;
  std::string outcome;  // "completed" or "stopped"
  uint64_t focused_secs = 0;
};

// Starts `command` (the settings' text; a blank one runs nothing) for
// `session` through `programs` (null: programs cannot be started here).
// Warnings go to `warnings`, which must outlive the program.
void run_session_end_command(ProgramRunner* programs, std::string_view command,
                             const EndedSession& session, std::ostream& warnings);

}  // namespace vyn
