// DesktopClipboard: the system's text clipboard through GtkClipboard.
//
// Reads and writes happen on the GTK event-loop thread with GTK's
// asynchronous requests (never a nested main loop); a caller on another
// thread waits for the answer. Text that a password manager marks as secret
// (the "x-kde-passwordManagerHint" target holding "secret") reads as no text,
// so it never enters the history. Text written here is offered to a
// clipboard manager for storing, so it survives the program's exit.
//
// Where the display reports every new clipboard owner (X11 with XFixes), a
// read while the owner has not changed answers what the last read found
// without asking the owner again, so the watcher's polling wakes neither this
// program's event loop nor the X server nor the owner; every twentieth read still
// asks, for an owner that changes what it offers without taking the
// clipboard again.
// Thread-safe.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <mutex>

#include "platform/gtk/main_thread.h"
#include "platform/system_clipboard.h"

namespace vyn::gtk {

inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

class DesktopClipboard final : public SystemClipboard {
 public:
  // Event-loop thread, as is the destructor.
  explicit DesktopClipboard(MainThread& main);
  ~DesktopClipboard() override;
  DesktopClipboard(const DesktopClipboard&) = delete;
  DesktopClipboard& operator=(const DesktopClipboard&) = delete;

  Outcome<std::optional<std::string>> read_text() override;
  Status write_text(std::string_view text) override;
  // Forgets the last read (overwriting its text), so the next read asks the
  // owner again.
  void drop_cached_text() override;

  // Event-loop thread: hands what this program put on the clipboard to a
  // clipboard manager before exit, where one runs.
  void store_for_exit();

 private:
  Outcome<std::optional<std::string>> ask_owner();
  static void owner_changed(GtkClipboard*, GdkEvent*, gpointer self);

  MainThread& main_;
  bool wrote_ = false;          // event-loop thread only
  gulong owner_handler_ = 0;    // event-loop thread only
  bool follows_owner_ = false;  // set once while building
  std::atomic<bool> owner_changed_ = true;
  std::mutex last_mutex_;
  std::optional<std::optional<std::string>> last_read_;  // guarded by last_mutex_
  int answers_from_last_read_ = 0;                       // guarded by last_mutex_
};

}  // namespace vyn::gtk
