#include "services/clipboard_service/image_text_recognition.h"

#include "app/app_state.h"
#include "common/os_files.h"

namespace vyn {
namespace {

// The images the history keeps are at most this large; a larger file in the
// folder is no image of its making.
constexpr uint64_t kLargestImageFile = ClipboardService::kMaxImageBytes;

}  // namespace

bool recognition_tick(AppContext& context) {
  TextRecognizer& recognizer = context.platform.text_recognizer;
  if (!recognizer.available()) return false;
  // The loop's thread, at its first tick; the engine's own threads inherit it.
  thread_local bool lowered = false;
  if (!lowered) {
    os::lower_current_thread_priority();
    lowered = true;
  }

  std::optional<ClipboardService::RecognitionJob> job;
  if (auto service = context.state.clipboard.lock()) job = (*service)->next_recognition();
  if (!job) {
    recognizer.release();
    return false;
  }

  // An image that cannot be read or decoded has no text to find: it is
  // stored as such, so it is not tried again and again.
  std::string text;
  if (auto png = os::read_regular_file(job->path, kLargestImageFile)) {
    if (auto pixels =
            context.platform.images.gray_pixels(*png, ClipboardService::kMaxImagePixels)) {
      auto recognized = recognizer.recognize(*pixels);
      // Cancelled on the way out: tried again at the next start.
      if (!recognized && recognizer.is_cancelled()) return false;
      if (recognized) text = std::move(*recognized);
    }
  }

  bool refuse_secrets = true;
  if (auto settings = context.state.settings.lock()) {
    refuse_secrets = (*settings)->settings().sensitive_content;
  }
  if (auto service = context.state.clipboard.lock()) {
    (*service)->finish_recognition(
        job->hash, std::move(text),
        refuse_secrets ? ClipboardService::Secrets::Refuse : ClipboardService::Secrets::Keep);
  }
  return true;
}

}  // namespace vyn
