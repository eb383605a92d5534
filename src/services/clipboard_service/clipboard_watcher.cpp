#include "services/clipboard_service/clipboard_watcher.h"

#include <functional>
#include <string>

#include "app/app_state.h"
#include "common/image_format.h"
#include "common/sha256.h"
#include "models/clipboard/html_caption.h"
#include "models/clipboard/sensitive_content.h"
#include "text/unicode_text.h"

namespace vyn {

struct SettingsSeen {
  Settings settings;
  uint64_t history_switches = 0;
};

namespace {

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

// An image offer, known by its size and bytes (an offer too large to be read
// is known by its size and what it was offered as), passed over for `reason`.
ClipboardWatcher::PassedOver offer_of(const OfferedImage& image,
                                      ClipboardWatcher::PassedOver::Reason reason) {
  return {.size = static_cast<size_t>(image.size),
          .fingerprint = fingerprint(image.bytes.empty() ? image.offered_as : image.bytes),
          .reason = reason};
}

std::string megabytes(uint64_t bytes) {
  return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MiB";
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
  auto read = context.platform.clipboard.read();

  // The settings may have moved during the read: what it found then counts
  // as copied during a pause, and a secret is judged by the switch as it is now.
  const std::optional<SettingsSeen> after = look_at_settings(context);
  if (!after || !after->settings.history) {
    if (read && read->text) wipe(*read->text);
    rest(context);
    return false;
  }
  notice_switches(*after);

  if (!read) return true;  // held by another program: try again next tick
  if (read->image) {
    take_image(context, *after, *read);
    if (read->text) wipe(*read->text);
    return true;
  }
  if (!read->text || text::is_blank(*read->text)) {
    resume_pending_ = false;
    passed_over_.reset();
    return true;
  }
  // Text the history cannot write back as JSON would make every later save fail.
  std::string text = text::to_valid_utf8(std::move(*read->text));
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

void ClipboardWatcher::take_image(AppContext& context, const SettingsSeen& seen,
                                  ClipboardContent& content) {
  const OfferedImage& offered = *content.image;
  const PassedOver offer = offer_of(offered, PassedOver::Reason::ThereWhenHistoryResumed);
  if (resume_pending_) {
    // Copied while history was paused.
    resume_pending_ = false;
    passed_over_ = offer;
    return;
  }
  if (passed_over_) {
    if (passed_over_->same_as(offer)) return;
    passed_over_.reset();
  }
  if (last_image_ && last_image_->offer.same_as(offer)) {
    // Read again: nothing new unless its item went meanwhile (deleted, or
    // cleared), which brings it back like a text.
    auto service = context.state.clipboard.lock();
    if (!service) return;
    if ((*service)->is_newest_image(last_image_->hash) ||
        (*service)->is_secret_image(last_image_->hash)) {
      return;
    }
  }

  auto refuse = [&](const std::string& reason) {
    passed_over_ = offer_of(offered, PassedOver::Reason::Unreadable);
    if (auto service = context.state.clipboard.lock()) {
      (*service)->warn("Skipped a copied image (" + offered.offered_as + "): " + reason);
    }
  };
  if (offered.size > SystemClipboard::kMaxOfferedImageBytes ||
      offered.bytes.size() > SystemClipboard::kMaxOfferedImageBytes) {
    return refuse(megabytes(offered.size) + " is more than the " +
                  megabytes(SystemClipboard::kMaxOfferedImageBytes) + " an image may have");
  }
  const std::optional<ImageFormat> format = sniff_image_format(offered.bytes);
  if (!format) return refuse("its data is not an image of a format the history reads");
  // Decoded and scaled here, on the watcher's thread, with no lock held.
  auto converted =
      convert_checked(context.platform.images, offered.bytes, *format,
                      ClipboardService::kMaxImagePixels, ClipboardService::kThumbnailSide);
  if (!converted) return refuse(converted.error().text);

  std::string caption;
  if (content.text && !text::is_blank(*content.text)) {
    caption = text::to_valid_utf8(std::string(text::trim(*content.text)));
  } else if (content.html) {
    caption = caption_from_html(*content.html);
  }
  if (seen.settings.sensitive_content && find_sensitive_content(caption)) {
    wipe(caption);
    passed_over_ = offer_of(offered, PassedOver::Reason::Secret);
    if (auto service = context.state.clipboard.lock()) (*service)->count_sensitive_skip();
    context.platform.clipboard.drop_cached_text();
    return;
  }
  const std::string hash = sha256_hex(converted->png);
  {
    auto service = context.state.clipboard.lock();
    if (!service) return;
    last_image_ = TakenImage{offer, hash};
    if (!(*service)->capture_image(*converted, hash, caption)) return;
  }
  if (context.wake_recognition_loop) context.wake_recognition_loop();
}

bool clipboard_watch_tick(AppContext& context) {
  return context.state.clipboard_watcher.tick(context);
}

}  // namespace vyn
