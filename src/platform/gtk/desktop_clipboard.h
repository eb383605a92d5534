// DesktopClipboard: the system's text clipboard through GtkClipboard.
//
// Reads and writes happen on the GTK event-loop thread with GTK's
// asynchronous requests (never a nested main loop); a caller on another
// thread waits for the answer. Text that a password manager marks as secret
// (the "x-kde-passwordManagerHint" target holding "secret") reads as no text,
// so it never enters the history. Text written here is offered to a
// clipboard manager for storing, so it survives the program's exit.
// Thread-safe.
#pragma once

#include "platform/gtk/main_thread.h"
#include "platform/system_clipboard.h"

namespace vyn::gtk {

inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

class DesktopClipboard final : public SystemClipboard {
 public:
  explicit DesktopClipboard(MainThread& main) : main_(main) {}

  Outcome<std::optional<std::string>> read_text() override;
  Status write_text(std::string_view text) override;

  // Event-loop thread: hands what this program put on the clipboard to a
  // clipboard manager before exit, where one runs.
  void store_for_exit();

 private:
  MainThread& main_;
  bool wrote_ = false;  // event-loop thread only
};

}  // namespace vyn::gtk
