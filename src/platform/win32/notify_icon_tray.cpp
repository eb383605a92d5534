#include "platform/win32/notify_icon_tray.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32 {
namespace {

constexpr UINT kIconId = 1;

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

// Copies UTF-8 text into a fixed wide field, cut to fit.
template <size_t N>
void copy_field(wchar_t (&field)[N], std::string_view text) {
  const std::wstring utf16 = wide(text);
  const size_t length = std::min(utf16.size(), N - 1);
  std::copy_n(utf16.data(), length, field);
  field[length] = L'\0';
}

}  // namespace

NotifyIconTray::NotifyIconTray(MessageWindow& window, MainThread& main, HICON icon)
    : window_(window),
      main_(main),
      icon_(icon),
      taskbar_created_(::RegisterWindowMessageW(L"TaskbarCreated")) {
  window_.on(kTrayMessage,
             [this](WPARAM wparam, LPARAM lparam) { return on_callback(wparam, lparam); });
  window_.on(WM_COMMAND, [this](WPARAM wparam, LPARAM) -> LRESULT {
    const UINT command = LOWORD(wparam);
    if (command >= kFirstMenuCommand && command - kFirstMenuCommand < menu_ids_.size() &&
        spec_.on_menu) {
      // A copy: the handler may end the program (and this object with it).
      auto handler = spec_.on_menu;
      const std::string id = menu_ids_[command - kFirstMenuCommand];
      handler(id);
    }
    return 0;
  });
  if (taskbar_created_ != 0) {
    window_.on(taskbar_created_, [this](WPARAM, LPARAM) -> LRESULT {
      // Explorer started again without our icon.
      if (installed_) {
        shown_ = false;
        (void)add_icon();
      }
      return 0;
    });
  }
}

NotifyIconTray::~NotifyIconTray() {
  remove_icon();
  if (menu_ != nullptr) ::DestroyMenu(menu_);
  const auto nothing = [](WPARAM, LPARAM) -> LRESULT { return 0; };
  window_.on(kTrayMessage, nothing);
  window_.on(WM_COMMAND, nothing);
  if (taskbar_created_ != 0) window_.on(taskbar_created_, nothing);
}

Status NotifyIconTray::install(TraySpec description) {
  return main_.call<void>([this, &description] { return install_here(std::move(description)); });
}

Status NotifyIconTray::install_here(TraySpec description) {
  spec_ = std::move(description);
  if (auto built = build_menu(); !built) return built;
  installed_ = true;
  return add_icon();
}

Status NotifyIconTray::build_menu() {
  std::vector<TrayMenuItem> items = spec_.items;
  // The session's items go just before the last fixed item (Quit).
  const auto at = items.empty() ? items.end() : items.end() - 1;
  items.insert(at, status_.session_items.begin(), status_.session_items.end());
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return failure("the tray menu could not be made: " + last_error_text());
  for (size_t index = 0; index < items.size(); ++index) {
    const std::wstring label = wide(items[index].label);
    if (!::AppendMenuW(menu, MF_STRING, kFirstMenuCommand + index, label.c_str())) {
      const std::string reason = last_error_text();
      ::DestroyMenu(menu);
      return failure("the tray menu item \"" + items[index].label +
                     "\" could not be made: " + reason);
    }
  }
  if (menu_ != nullptr) ::DestroyMenu(menu_);
  menu_ = menu;
  menu_ids_.clear();
  for (const TrayMenuItem& item : items) menu_ids_.push_back(item.id);
  return ok_status();
}

Status NotifyIconTray::add_icon() {
  NOTIFYICONDATAW data = icon_data(window_.hwnd());
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = icon_;
  copy_field(data.szTip, status_.text.empty() ? std::string_view("vyn") : status_.text);
  if (!shown_) {
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
      // An icon left from before Explorer's restart may still be known.
      if (!::Shell_NotifyIconW(NIM_MODIFY, &data)) {
        return failure("the notification area refused the icon (is Explorer running?)");
      }
    }
    shown_ = true;
    ++additions_;
  }
  // Without version 4 (an old or stand-in notification area) the clicks
  // come as plain mouse messages, which the callback understands too.
  NOTIFYICONDATAW version = icon_data(window_.hwnd());
  version.uVersion = NOTIFYICON_VERSION_4;
  version4_ = ::Shell_NotifyIconW(NIM_SETVERSION, &version) != 0;
  return ok_status();
}

void NotifyIconTray::remove_icon() {
  if (!shown_) return;
  NOTIFYICONDATAW data = icon_data(window_.hwnd());
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  shown_ = false;
}

LRESULT NotifyIconTray::on_callback(WPARAM wparam, LPARAM lparam) {
  // Version 4: the event in the low word of lparam, the pointer's place in
  // wparam.
  const UINT event = LOWORD(lparam);
  if (!version4_) {
    // The older protocol: the mouse message alone, the pointer from the
    // cursor.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (event == WM_LBUTTONUP) {
      return on_callback(MAKEWPARAM(cursor.x, cursor.y), MAKELPARAM(NIN_SELECT, HIWORD(lparam)));
    }
    if (event == WM_RBUTTONUP) {
      return on_callback(MAKEWPARAM(cursor.x, cursor.y),
                         MAKELPARAM(WM_CONTEXTMENU, HIWORD(lparam)));
    }
  }
  switch (event) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
      if (spec_.on_icon && !spec_.menu_on_left_click) {
        auto handler = spec_.on_icon;
        handler(TrayIconEvent{TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
      } else if (spec_.menu_on_left_click) {
        open_menu(POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
      }
      return 0;
    case WM_CONTEXTMENU:
      open_menu(POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
      return 0;
    case NIN_BALLOONUSERCLICK:
      if (balloon_answer_) {
        // Answered once; the handler may take long enough for another notice.
        Answer answer = std::move(balloon_answer_);
        balloon_answer_ = nullptr;
        answer(kNoticeClicked);
      }
      return 0;
    case NIN_BALLOONTIMEOUT:
      balloon_answer_ = nullptr;
      return 0;
    case WM_LBUTTONDBLCLK:
      if (spec_.on_icon) {
        auto handler = spec_.on_icon;
        handler(
            TrayIconEvent{TrayIconEvent::Kind::DoubleClick, MouseButton::Left, ButtonState::Up});
      }
      return 0;
    default:
      return 0;
  }
}

void NotifyIconTray::open_menu(POINT at) {
  if (menu_ == nullptr) return;
  // Without being the foreground window, the menu would stay open when the
  // user clicks elsewhere.
  ::SetForegroundWindow(window_.hwnd());
  if (menu_opened_) {
    HMENU menu = menu_;
    auto observer = menu_opened_;
    // Runs once the menu's own loop has started.
    main_.post([observer, menu] { observer(menu); });
  }
  UINT flags = TPM_RIGHTBUTTON;
  flags |= ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  ::TrackPopupMenuEx(menu_, flags, at.x, at.y, window_.hwnd(), nullptr);
  // Lets the menu close properly on the next click (the documented dance).
  ::PostMessageW(window_.hwnd(), WM_NULL, 0, 0);
}

Status NotifyIconTray::notify(std::string_view title, std::string_view body) {
  return show_balloon(title, body, nullptr);
}

Status NotifyIconTray::notify_with_actions(const Notice& notice, Answer on_answer) {
  return show_balloon(notice.title, notice.body, std::move(on_answer));
}

Status NotifyIconTray::show_balloon(std::string_view title, std::string_view body,
                                    Answer on_answer) {
  std::string title_copy(title);
  std::string body_copy(body);
  return main_.call<void>([this, &title_copy, &body_copy, &on_answer]() -> Status {
    if (!shown_) return failure("there is no tray icon to show the notice from");
    NOTIFYICONDATAW data = icon_data(window_.hwnd());
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    data.hBalloonIcon = icon_;
    copy_field(data.szInfoTitle, title_copy);
    copy_field(data.szInfo, body_copy);
    if (!::Shell_NotifyIconW(NIM_MODIFY, &data)) {
      return failure("the notification area refused the notice");
    }
    // The balloon shown now replaces the one before, and its answer.
    balloon_answer_ = std::move(on_answer);
    return ok_status();
  });
}

void NotifyIconTray::show_status(const TrayStatus& status) {
  (void)main_.post([this, status] {
    if (status == status_) return;
    const bool items_changed = status.session_items != status_.session_items;
    status_ = status;
    if (items_changed && installed_) (void)build_menu();
    if (!shown_) return;
    NOTIFYICONDATAW data = icon_data(window_.hwnd());
    data.uFlags = NIF_TIP | NIF_SHOWTIP;
    copy_field(data.szTip, status_.text.empty() ? std::string_view("vyn") : status_.text);
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
  });
}

}  // namespace vyn::win32
