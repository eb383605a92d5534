// Win32Clipboard: the system's clipboard: its text (CF_UNICODETEXT) and its
// image (the registered "PNG" format, else CF_DIBV5, else CF_DIB, a bitmap
// handed on framed as a .bmp file), with the "HTML Format" beside an image
// without text. An image is copied as "PNG" and CF_DIB, from which Windows
// makes the other bitmap formats for programs that ask.
//
// The hidden message window listens for clipboard updates
// (AddClipboardFormatListener): while no WM_CLIPBOARDUPDATE arrived since the
// last read, a read answers what that read found without opening the
// clipboard, so the watcher's polling neither wakes the program that owns
// the clipboard nor competes with it; every twentieth read still opens it.
// A clipboard another program holds open is "nothing this time" (a failure
// the watcher skips), never a wait. With the listener accepted, each update
// is also reported to the change handler, so the watcher reads when told
// instead of asking twice a second. Text marked as not for clipboard
// monitors ("ExcludeClipboardContentFromMonitorProcessing" present, or
// "CanIncludeInClipboardHistory" holding 0, as password managers do) reads
// as no text, so it never enters the history.
//
// Threading: built and destroyed on the message-loop thread; read_text and
// write_text may be called from any thread (the clipboard is opened for the
// hidden window, which any thread may name).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system_clipboard.h"
#include "platform/win32/imaging/wic_image_codec.h"
#include "platform/win32/message_window.h"

namespace vyn::win32 {

inline constexpr const wchar_t* kExcludeFromMonitorsFormat =
    L"ExcludeClipboardContentFromMonitorProcessing";
inline constexpr const wchar_t* kIncludeInHistoryFormat = L"CanIncludeInClipboardHistory";

class Win32Clipboard final : public SystemClipboard {
 public:
  explicit Win32Clipboard(MessageWindow& window);
  ~Win32Clipboard() override;
  Win32Clipboard(const Win32Clipboard&) = delete;
  Win32Clipboard& operator=(const Win32Clipboard&) = delete;

  Outcome<std::optional<std::string>> read_text() override;
  Status write_text(std::string_view text) override;
  Outcome<ClipboardContent> read() override;
  Status write_image(std::string_view png, uint32_t width, uint32_t height) override;
  // Forgets the last read (overwriting its text), so the next read opens
  // the clipboard again.
  void drop_cached_text() override;

  // Whether updates are being reported (the listener was accepted).
  bool follows_updates() const { return listening_; }
  bool reports_changes() const override { return listening_; }
  void set_change_handler(std::function<void()> changed) override;

 private:
  Outcome<ClipboardContent> open_and_read();
  // Opens the clipboard for writing, waiting a little for a program that
  // holds it open.
  Status open_for_writing();

  MessageWindow& window_;
  const UINT exclude_format_;
  const UINT history_format_;
  const UINT png_format_;
  const UINT html_format_;
  bool listening_ = false;  // set once while building
  std::atomic<bool> changed_ = true;
  std::mutex last_mutex_;
  std::optional<ClipboardContent> last_read_;  // guarded by last_mutex_
  int answers_from_last_read_ = 0;             // guarded by last_mutex_
  WicImageCodec images_;
  std::mutex handler_mutex_;
  std::function<void()> changed_handler_;  // guarded by handler_mutex_
};

}  // namespace vyn::win32
