// DesktopClipboard: the system's text clipboard through GtkClipboard.
//
// Reads and writes happen on the GTK event-loop thread with GTK's
// asynchronous requests (never a nested main loop); a caller on another
// thread waits for the answer. Text that a password manager marks as secret
// (the "x-kde-passwordManagerHint" target holding "secret") reads as no text,
// so it never enters the history. Text written here is offered to a
// clipboard manager for storing, so it survives the program's exit.
//
// Where the display reports every new clipboard owner (X11 with XFixes),
// each report is passed on to the change handler, so the watcher reads when
// something was copied instead of asking the owner twice a second. A
// Wayland compositor reports new owners only to the focused client: there
// the watcher keeps asking.
// Thread-safe.
#pragma once

#include <gtk/gtk.h>

#include <functional>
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
  bool reports_changes() const override { return follows_owner_; }
  void set_change_handler(std::function<void()> changed) override;

  // Asks the change handler to read now, as if a new owner had been
  // reported: for the moments a reader of the history may look at it (one
  // of the program's windows gains the focus), so a program that changed its
  // text without taking the clipboard again is caught up with at once rather
  // than at the next slow check. Where owners are not reported the watcher
  // reads often anyway and this does nothing.
  void check_now();

  // Event-loop thread: hands what this program put on the clipboard to a
  // clipboard manager before exit, where one runs.
  void store_for_exit();

 private:
  static void owner_changed(GtkClipboard*, GdkEvent*, gpointer self);
  void report_change();

  MainThread& main_;
  bool wrote_ = false;          // event-loop thread only
  gulong owner_handler_ = 0;    // event-loop thread only
  bool follows_owner_ = false;  // set once while building
  std::mutex handler_mutex_;    // held while the handler is replaced or runs
  std::function<void()> changed_;  // guarded by handler_mutex_
};

}  // namespace vyn::gtk
