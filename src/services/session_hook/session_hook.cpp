#include "services/session_hook/session_hook.h"

#include "services/session_hook/command_words.h"

namespace vyn {
namespace {

constexpr const char* kWarning = "[vyn Hook Warning] ";

}  // namespace

void run_session_end_command(ProgramRunner* programs, std::string_view command,
                             const EndedSession& session, std::ostream& warnings) {
  auto words = split_command_words(command);
  if (!words) {
    warnings << kWarning << "The session-end command cannot be read: " << words.error() << '\n'
             << std::flush;
    return;
  }
  if (words->empty()) return;
  if (programs == nullptr) {
    warnings << kWarning << "The session-end command cannot be run here\n" << std::flush;
    return;
  }
  ProgramRun run;
  run.arguments = std::move(*words);
  run.environment = {{"VYN_TASK_TITLE", session.task_title},
                     {"VYN_TASK_ID", session.task_id},
                     {"VYN_OUTCOME", session.outcome},
                     {"VYN_FOCUSED_SECONDS", std::to_string(session.focused_secs)}};
  const std::string program = run.arguments.front();
  auto started = programs->start(run, [&warnings, program](Status ended) {
    if (ended) return;
    warnings << kWarning << "The session-end command " << program << " failed: " << ended.error()
             << '\n'
             << std::flush;
  });
  if (!started) {
    warnings << kWarning << "The session-end command " << program
             << " could not be started: " << started.error() << '\n'
             << std::flush;
  }
}

}  // namespace vyn
