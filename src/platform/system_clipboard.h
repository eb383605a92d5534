// SystemClipboard: the operating system's clipboard: its text, and the image
// it may hold instead of text or beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace vyn {

// An image as the clipboard's owner offered it, before anything read it.
struct OfferedImage {
  // The encoded image (a PNG, JPEG... file's bytes; on Windows a device-
  // independent bitmap comes as the bytes of a BMP file). Empty when the
  // offer was larger than kMaxOfferedImageBytes and so was not taken.
  std::string bytes;
  // What it was offered as ("image/png", "CF_DIBV5"), for messages only:
  // the bytes' own signature says what they are.
  std::string offered_as;
  // Its size in bytes, also when it was not taken.
  uint64_t size = 0;
};

// What one read of the clipboard found.
struct ClipboardContent {
  // Plain text, as UTF-8.
  std::optional<std::string> text;
  // HTML the owner offered (a browser's "Copy image" often offers only
  // that and the image), read only when there is an image and no text.
  std::optional<std::string> html;
  std::optional<OfferedImage> image;
};

class SystemClipboard {
 public:
  // An offered image larger than this is not read whole.
  static constexpr uint64_t kMaxOfferedImageBytes = 64 * 1024 * 1024;

  virtual ~SystemClipboard() = default;
  // The clipboard's text as UTF-8; nullopt when it holds no text.
  virtual Outcome<std::optional<std::string>> read_text() = 0;
  virtual Status write_text(std::string_view text) = 0;
  // The clipboard's text, and its image when it offers one of the image
  // formats the program reads (never SVG). A backend without images reads
  // the text alone. Content a password manager marks as secret reads as
  // nothing at all.
  virtual Outcome<ClipboardContent> read() {
    auto text = read_text();
    if (!text) return std::unexpected(std::move(text.error()));
    return ClipboardContent{.text = std::move(*text)};
  }
  // Puts a PNG image of `width` × `height` pixels on the clipboard (and the
  // formats the system's programs paste images from).
  virtual Status write_image(std::string_view png, uint32_t width, uint32_t height) {
    (void)png, (void)width, (void)height;
    return failure("this clipboard takes no images");
  }
  // Forgets any clipboard text the backend keeps between reads (a backend
  // that answers from its last read while the owner is unchanged keeps one),
  // so text the watcher refused, or read before recording paused, does not
  // stay in this process. The next read asks the system again.
  virtual void drop_cached_text() {}

  // Whether the system reports each new clipboard owner (X11 with XFixes;
  // Windows' clipboard listeners), so the watcher can read when told instead
  // of asking twice a second. Fixed for the life of the object.
  virtual bool reports_changes() const { return false; }
  // Where reports_changes(): `changed` runs, on any thread, whenever the
  // clipboard may hold something new; nullptr stops the calls (and returns
  // only once no call is running). Must be quick: it only wakes the watcher.
  virtual void set_change_handler(std::function<void()> changed) { (void)changed; }
};

}  // namespace vyn
