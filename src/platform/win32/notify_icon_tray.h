// NotifyIconTray: the tray icon (Shell_NotifyIconW, version 4) with its menu,
// and the notices shown as the icon's balloon, which Windows 10 and 11 show
// as a toast.
//
// The icon's callbacks arrive at the hidden message window: a left click
// (NIN_SELECT, or NIN_KEYSELECT from the keyboard) goes to the icon handler
// as a released left click; the context-menu gesture (a right click, or
// Shift+F10 on the icon) opens the menu with TrackPopupMenuEx, after making
// the hidden window the foreground window so the menu closes when the user
// clicks elsewhere. When Explorer restarts it broadcasts "TaskbarCreated",
// and the icon is added again.
//
// While a focus session runs, the icon's tooltip carries the countdown and
// the menu the session's items (show_status). A notice with buttons is a
// balloon without them (the notification area offers none): a click on it
// is its answer, kNoticeClicked, which brings the app forward; a balloon
// that times out or is replaced is never answered.
//
// Threading: the message-loop thread; install and notify may be called from
// any thread (they run there through the main thread's queue).
#pragma once

#include <windows.h>
// (windows.h first: shellapi.h needs its types.)
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/notifier.h"
#include "platform/tray.h"
#include "platform/win32/main_thread.h"
#include "platform/win32/message_window.h"

namespace vyn::win32 {

// The icon's callback message.
inline constexpr UINT kTrayMessage = WM_APP + 2;
// Menu command ids are the item's index plus this.
inline constexpr UINT kFirstMenuCommand = 100;

class NotifyIconTray final : public Tray, public Notifier {
 public:
  // `icon` (the application's icon) must outlive the tray.
  NotifyIconTray(MessageWindow& window, MainThread& main, HICON icon);
  ~NotifyIconTray() override;
  NotifyIconTray(const NotifyIconTray&) = delete;
  NotifyIconTray& operator=(const NotifyIconTray&) = delete;

  Status install(TraySpec description) override;
  // The icon's balloon. Fails when there is no icon to show it from.
  Status notify(std::string_view title, std::string_view body) override;
  Status notify_with_actions(const Notice& notice, Answer on_answer) override;
  void show_status(const TrayStatus& status) override;

  // Message-loop thread, for tests: how often the icon was added, and the
  // menu's handle while it is open (how the tests close it again).
  int additions() const { return additions_; }
  // Called on the message-loop thread once the menu is shown and before
  // the user picks (the menu's modal loop runs after it).
  void set_menu_opened_observer(std::function<void(HMENU)> observer) {
    menu_opened_ = std::move(observer);
  }

 private:
  Status install_here(TraySpec description);
  // Makes the menu from the fixed items and the session's, in menu_ids_ order.
  Status build_menu();
  Status show_balloon(std::string_view title, std::string_view body, Answer on_answer);
  Status add_icon();
  void remove_icon();
  LRESULT on_callback(WPARAM wparam, LPARAM lparam);
  void open_menu(POINT at);

  MessageWindow& window_;
  MainThread& main_;
  const HICON icon_;
  const UINT taskbar_created_;
  // Message-loop thread only:
  TraySpec spec_;
  TrayStatus status_;
  // The ids of the menu's items in menu order; a command is kFirstMenuCommand
  // plus the index here.
  std::vector<std::string> menu_ids_;
  // The answer of the balloon shown now, if it takes one.
  Answer balloon_answer_;
  HMENU menu_ = nullptr;
  bool installed_ = false;
  bool shown_ = false;     // the icon is in the notification area
  bool version4_ = false;  // the notification area speaks version 4
  int additions_ = 0;
  std::function<void(HMENU)> menu_opened_;
};

}  // namespace vyn::win32
