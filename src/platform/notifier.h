// Notifier: desktop notifications.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace vyn {

// A button on a notice: the key its answer carries and the text it shows.
struct NoticeAction {
  std::string key;
  std::string label;
};

// A notice the user can answer.
struct Notice {
  std::string title;
  std::string body;
  std::vector<NoticeAction> actions;  // in the order shown
};

// The answer a click on the notice itself (not on one of its buttons) carries.
inline constexpr std::string_view kNoticeClicked = "default";

class Notifier {
 public:
  // Called with the key of the button the user chose, or kNoticeClicked.
  // Called at most once per notice, on whichever thread the backend hears
  // the answer (often the event-loop thread): it must return quickly and
  // take no service lock.
  using Answer = std::function<void(std::string_view action_key)>;

  virtual ~Notifier() = default;
  virtual Status notify(std::string_view title, std::string_view body) = 0;
  // Shows `notice` with its buttons where the desktop offers them (where it
  // offers none, a click on the notice is the only answer) and calls
  // `on_answer` when the user answers. A backend that hears no answers shows
  // the title and body only.
  virtual Status notify_with_actions(const Notice& notice, Answer on_answer) {
    (void)on_answer;
    return notify(notice.title, notice.body);
  }
};

}  // namespace vyn
