// DesktopClipboard: the system's clipboard through GtkClipboard: its text,
// and the image it offers (by MIME type, never SVG), as the bytes its owner
// sent; what this program copies as an image is offered as image/png.
//
// Reads and writes happen on the GTK event-loop thread with GTK's
// asynchronous requests (never a nested main loop); a caller on another
// thread waits for the answer. Text that a password manager marks as secret
// (the "x-kde-passwordManagerHint" target holding "secret") reads as no text,
// so it never enters the history. Text written here is offered to a
// clipboard manager for storing, so it survives the program's exit.
//
// Every copy is reported to the change handler, so the watcher reads when
// something was copied instead of asking the owner twice a second, through
// the first of these the session has:
// - the compositor's data-control protocol (KDE Plasma, sway and the other
//   wlroots compositors; see data_control_clipboard.h), whatever backend
//   GTK draws the windows with, beside XWayland's X11 display for the X11
//   programs' copies, which those compositors pass on to Wayland only while
//   an X11 window has the focus (a read asks the side that reported last;
//   a Wayland copy read while an X11 window has the focus is no text when
//   the X11 side holds a password manager's secret: sway passes an X11 copy
//   on without the hint);
// - an X11 display with XFixes: GTK's own on X11, or XWayland's under a
//   Wayland compositor that passes every Wayland copy on to X11 programs
//   (GNOME's mutter does), on an X11 connection of this program's own
//   beside GTK's Wayland display (see x11_clipboard.h: never a second GDK
//   display, which GTK 3 does not keep safely beside a Wayland one);
// - GTK's Wayland clipboard alone, which the compositor tells of new copies
//   only while one of the program's windows has the focus: there nothing is
//   reported and the watcher keeps asking.
// A read waiting on an X11 owner that exits ends when it exits (see
// waiting_reads.h).
// Thread-safe.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/gtk/data_control_clipboard.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/waiting_reads.h"
#include "platform/gtk/x11_clipboard.h"
#include "platform/system_clipboard.h"

namespace vyn::gtk {

inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

class DesktopClipboard final : public SystemClipboard {
 public:
  // How the clipboard is read (see above).
  enum class Reader { DataControl, X11, XWayland, FocusedWindow };

  // Event-loop thread, as is the destructor.
  explicit DesktopClipboard(MainThread& main);
  ~DesktopClipboard() override;
  DesktopClipboard(const DesktopClipboard&) = delete;
  DesktopClipboard& operator=(const DesktopClipboard&) = delete;

  Outcome<std::optional<std::string>> read_text() override;
  Status write_text(std::string_view text) override;
  Outcome<ClipboardContent> read() override;
  Status write_image(std::string_view png, uint32_t width, uint32_t height) override;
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

  Reader reader() const { return reader_; }

 private:
  enum class OwnerChange { NewOwner, OwnerGone };

  static void owner_changed(GtkClipboard*, GdkEvent*, gpointer self);
  // An X11 display reported a new owner, or that the owner went away.
  void x11_owner_changed(OwnerChange change);
  enum class Scope { TextOnly, TextAndImage };
  Outcome<ClipboardContent> read_content(Scope scope);
  void report_change();
  // Ends every read still waiting for an answer: an X11 owner went away.
  void end_waiting_reads();
  // Whether an X11 window has the focus and the X11 side's copy is a
  // password manager's secret: where sway passes an X11 program's copy on to
  // Wayland, it drops the types it cannot name as MIME types, the hint
  // among them, so the Wayland side alone cannot tell.
  Outcome<bool> x11_secret_while_focused();
  GtkClipboard* gtk_clipboard() const;

  enum class Side { Wayland, X11 };

  MainThread& main_;
  Reader reader_ = Reader::FocusedWindow;
  std::atomic<Side> newest_ = Side::Wayland;  // which side reported the newest copy
  std::unique_ptr<DataControlClipboard> data_control_;
  // XWayland's X11 side, where GTK draws on Wayland.
  std::unique_ptr<X11Clipboard> xwayland_;
  // The X11 requests through GTK waiting for an owner's answer (event-loop
  // thread only).
  std::shared_ptr<WaitingReads> x11_reads_;
  GdkDisplay* display_ = nullptr;  // GTK's display, where GTK's clipboard is used
  bool wrote_ = false;             // event-loop thread only
  gulong owner_handler_ = 0;       // event-loop thread only
  bool follows_owner_ = false;     // set once while building
  std::mutex handler_mutex_;       // held while the handler is replaced or runs
  std::function<void()> changed_;  // guarded by handler_mutex_
};

}  // namespace vyn::gtk
