// The desktop notice shown when a focus session ends. Thread-safe as far as
// the notifier is.
#pragma once

#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/notifier.h"

namespace vyn {

inline constexpr std::string_view kCompletionNoticeTitle = "Focus Session Completed 🎯";

// "Great job! You completed: "<title>"".
std::string completion_notice_body(std::string_view task_title);

// Shows the notice for the session's task. A notifier that fails is reported
// as one line on `errors`; the caller never sees the failure.
void show_completion_notice(Notifier& notifier, std::string_view task_title,
                            std::ostream& errors = std::cerr);

}  // namespace vyn
