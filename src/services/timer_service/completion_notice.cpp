/*
 * Words the end-of-session notice and passes it to the notifier, turning a failure into a line on
 * the error stream instead of an error for the caller.
 */
#include "services/timer_service/completion_notice.h"

namespace vyn {

std::string completion_notice_body(std::string_view task_title) {
  std::string body = "Great job! You completed: \"";
  body += task_title;
  body += '"';
  return body;
}

void show_completion_notice(Notifier& notifier, std::string_view task_title, std::ostream& errors) {
  if (auto shown = notifier.notify(kCompletionNoticeTitle, completion_notice_body(task_title));
      !shown) {
    errors << "[vyn Notification Error] Failed to show notification: " << shown.error() << '\n'
           << std::flush;
  }
}

}  // namespace vyn
