#include "services/clipboard_service/clipboard_watcher.h"

#include "app/app_state.h"
#include "text/unicode_text.h"

namespace vyn {

void clipboard_watch_tick(AppContext& context) {
  // The system clipboard is read before the service lock is taken, so the
  // commands never wait on another program's clipboard.
  auto read = context.platform.clipboard.read_text();
  if (!read || !*read) return;
  // Text the history cannot write back as JSON would make every later save fail.
  const std::string text = text::to_valid_utf8(std::move(**read));
  if (text::is_blank(text)) return;

  auto service = context.state.clipboard.lock();
  if (!service) return;  // unusable for good: every tick ends here
  (void)(*service)->capture(text);
}

}  // namespace vyn
