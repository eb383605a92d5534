#include "services/clipboard_service/clipboard_watcher.h"

#include <functional>
#include <string>

#include "app/app_state.h"
#include "models/clipboard/sensitive_content.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

struct SettingsSeen {
  Settings settings;
  uint64_t history_switches = 0;
};

// The settings now; nullopt when they cannot be known (an unusable lock), in
// which case nothing is recorded.
std::optional<SettingsSeen> look_at_settings(AppContext& context) {
  auto service = context.state.settings.lock();
  if (!service) return std::nullopt;
  return SettingsSeen{(*service)->settings(), (*service)->history_switches()};
}

uint64_t fingerprint(std::string_view text) { return std::hash<std::string_view>{}(text); }

// What the watcher keeps of a text it passed over: never the text itself.
auto passed_over(std::string_view text, ClipboardWatcher::PassedOver::Reason reason) {
  return std::make_optional<ClipboardWatcher::PassedOver>(
      {.size = text.size(), .fingerprint = fingerprint(text), .reason = reason});
}

// Overwrites a refused secret before its memory goes back to the allocator.
void wipe(std::string& text) {
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

}  // namespace

bool ClipboardWatcher::PassedOver::same_text(std::string_view text) const {
  return text.size() == size && fingerprint == vyn::fingerprint(text);
}

void ClipboardWatcher::rest(AppContext& context) {
  // Whatever the backend kept of the last read goes too: nothing of the
  // clipboard stays in this process while recording is off.
  context.platform.clipboard.drop_cached_text();
  passed_over_.reset();
}

bool ClipboardWatcher::tick(AppContext& context) {
  std::lock_guard one_tick(mutex_);
  auto notice_switches = [this](const SettingsSeen& seen) {
    if (seen.history_switches == history_switches_seen_) return;
    history_switches_seen_ = seen.history_switches;
    resume_pending_ = true;
  };

  const std::optional<SettingsSeen> before = look_at_settings(context);
  if (!before || !before->settings.history) {
    rest(context);
    return false;
  }
  notice_switches(*before);

  // The system clipboard is read before any lock is taken, so the commands
  // never wait on another program's clipboard.
  auto read = context.platform.clipboard.read_text();

  // The settings may have moved during the read: what it found then counts
  // as copied during a pause, and a secret is judged by the switch as it is now.
  const std::optional<SettingsSeen> after = look_at_settings(context);
  if (!after || !after->settings.history) {
    if (read && *read) wipe(**read);
    rest(context);
    return false;
  }
  notice_switches(*after);

  if (!read) return true;  // held by another program: try again next tick
  if (!*read || text::is_blank(**read)) {
    resume_pending_ = false;
    passed_over_.reset();
    return true;
  }
  // Text the history cannot write back as JSON would make every later save fail.
  std::string text = text::to_valid_utf8(std::move(**read));
  if (resume_pending_) {
    resume_pending_ = false;
    const bool sensitive =
        after->settings.sensitive_content && find_sensitive_content(text).has_value();
    passed_over_ = passed_over(
        text, sensitive ? PassedOver::Reason::Secret : PassedOver::Reason::ThereWhenHistoryResumed);
    if (sensitive) {
      wipe(text);
      context.platform.clipboard.drop_cached_text();
    }
    return true;
  }
  if (passed_over_) {
    if (passed_over_->same_text(text)) {
      if (passed_over_->reason == PassedOver::Reason::Secret) {
        wipe(text);
        context.platform.clipboard.drop_cached_text();
      }
      return true;
    }
    passed_over_.reset();
  }

  auto service = context.state.clipboard.lock();
  if (!service) return true;  // unusable for good: every tick ends here
  if ((*service)->is_newest(text)) return true;
  // Larger copies are refused by the history anyway.
  if (after->settings.sensitive_content && text.size() <= ClipboardService::kMaxCaptureBytes &&
      find_sensitive_content(text)) {
    (*service)->count_sensitive_skip();
    passed_over_ = passed_over(text, PassedOver::Reason::Secret);
    wipe(text);
    context.platform.clipboard.drop_cached_text();
    return true;
  }
  (void)(*service)->capture(text);
  return true;
}

bool clipboard_watch_tick(AppContext& context) {
  return context.state.clipboard_watcher.tick(context);
}

}  // namespace vyn
