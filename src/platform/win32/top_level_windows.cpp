/*
 * Creates the application's frameless top-level windows and carries out requests on them by label.
 * Each window has a record in windows_, and a pointer to that record in its user data leads the
 * window procedure back to handle(), which passes size, move, visibility and focus changes to the
 * optional contents. Most requests go through main_.call, so the map and the window handles are
 * used on the message-loop thread. A destroyed window leaves the map during WM_DESTROY, so a
 * record must not be touched after DestroyWindow.
 */
#include "platform/win32/top_level_windows.h"

#include <windowsx.h>

#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32 {

// Owned by windows_, while the window's user data holds a plain pointer to it. The pointer has to
// be cleared before the record is freed. hwnd stays null until CreateWindowExW has returned.
struct TopLevelWindows::Window {
  TopLevelWindows* owner = nullptr;
  const WindowDefinition* definition = nullptr;
  std::string label;
  HWND hwnd = nullptr;
  // The state last reported to the contents, so that state_changed is called on a change and not
  // on every resize.
  bool last_maximized = false;
};

namespace {

constexpr const wchar_t* kWindowClass = L"VynWindow";

// GetDpiForWindow gives 0 for an invalid window; the default of 96 then means a scale of 100 %.
UINT dpi_of(HWND window) {
  const UINT dpi = ::GetDpiForWindow(window);
  return dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
}

// The work area of the monitor the window is on.
RECT work_area_of(HWND window) {
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless cbSize is set.
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

// Centres in the work area, so the taskbar is left out. An 800 x 600 window in an area from (0, 0)
// to (1920, 1040) goes to x = 1120 / 2 = 560 and y = 440 / 2 = 220. A window wider than the area
// starts left of it by half the excess.
Status place_in_center(HWND window) {
  RECT bounds{};
  if (!::GetWindowRect(window, &bounds)) return failure(last_error_text());
  const RECT area = work_area_of(window);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  const int x = area.left + (area.right - area.left - width) / 2;
  const int y = area.top + (area.bottom - area.top - height) / 2;
  if (!::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return failure(last_error_text());
  }
  return ok_status();
}

// Takes a logical size and scales it by the DPI of the monitor the window is on now. SWP_NOMOVE
// makes the call ignore the zero position.
Status resize(HWND window, LogicalSize size) {
  const LogicalSize physical = scaled(size, dpi_of(window));
  if (!::SetWindowPos(window, nullptr, 0, 0, physical.width, physical.height,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return failure(last_error_text());
  }
  return ok_status();
}

}  // namespace

// 96 DPI is 100 %, so 800 x 600 at 144 DPI becomes 1200 x 900. MulDiv multiplies in 64 bits and
// rounds to the nearest whole number: 101 at 120 DPI is 126.25, which gives 126.
LogicalSize scaled(LogicalSize size, UINT dpi) {
  return LogicalSize{::MulDiv(size.width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
                     ::MulDiv(size.height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
}

TopLevelWindows::TopLevelWindows(MainThread& main, Options options)
    : main_(main), options_(std::move(options)) {}

std::expected<std::unique_ptr<TopLevelWindows>, std::string> TopLevelWindows::create(
    MainThread& main, Options options) {
  std::unique_ptr<TopLevelWindows> windows(new TopLevelWindows(main, std::move(options)));
  // When a later window fails, dropping `windows` runs the destructor, which destroys the ones
  // already made.
  if (auto built = windows->build(); !built) return std::unexpected(built.error());
  return windows;
}

std::expected<void, std::string> TopLevelWindows::build() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &TopLevelWindows::procedure;
  window_class.hInstance = instance;
  window_class.hIcon = options_.icon;
  window_class.hIconSm = options_.icon;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClass;
  // The class is not unregistered here, so a second TopLevelWindows in the same process finds it
  // in place and carries on, with the icon of the first registration.
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected("the window class could not be registered: " + last_error_text());
  }
  for (const WindowDefinition& definition : window_definitions()) {
    auto window = std::make_unique<Window>();
    window->owner = this;
    window->definition = &definition;
    window->label = std::string(definition.label);
    DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // A tool window has no taskbar button, while WS_EX_APPWINDOW asks for one.
    DWORD extended = definition.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    if (definition.always_on_top) extended |= WS_EX_TOPMOST;
    // No surface of its own: only what the view draws is seen.
    if (definition.transparent) extended |= WS_EX_NOREDIRECTIONBITMAP;
    const std::wstring title = wide(definition.title);
    // Made at 100 % first; the size is set again at the monitor's scale.
    HWND hwnd = ::CreateWindowExW(extended, kWindowClass, title.c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, definition.size.width, definition.size.height,
                                  nullptr, nullptr, instance, window.get());
    if (hwnd == nullptr) {
      return std::unexpected("the window \"" + window->label +
                             "\" could not be made: " + last_error_text());
    }
    // Setting hwnd switches the procedure from the default handling to handle(). The resize and
    // centring below can therefore already call fit and moved on the contents, before attach has
    // been called for this label.
    window->hwnd = hwnd;
    // The reference stays good after the move, because the map takes over the pointer and the
    // record itself stays where it is.
    Window& made = *window;
    windows_.emplace(made.label, std::move(window));
    (void)resize(hwnd, definition.size);
    // Centring reads the window's current size, so it has to follow the resize.
    if (definition.centered) (void)place_in_center(hwnd);
    if (options_.contents != nullptr) {
      options_.contents->attach(made.label, hwnd, definition.transparent);
    }
    // A hidden main window is still made and given its contents; only the showing is left out, so
    // a later show() needs nothing more.
    const bool hidden_main = definition.label == window_label::kMain &&
                             options_.main_window == MainWindowAtStart::Hidden;
    if (definition.visible_at_start && !hidden_main) {
      ::ShowWindow(hwnd, SW_SHOW);
      ::SetForegroundWindow(hwnd);
    }
  }
  return {};
}

TopLevelWindows::~TopLevelWindows() {
  // Destroying sends WM_DESTROY, which removes each from the map.
  while (!windows_.empty()) {
    // The handle is copied because erasing frees the record. With the user data cleared first, the
    // messages of DestroyWindow get the default handling, so destroyed() and on_main_closed do not
    // run during teardown.
    Window& window = *windows_.begin()->second;
    HWND hwnd = window.hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (options_.contents != nullptr) options_.contents->detach(window.label);
    windows_.erase(windows_.begin());
    ::DestroyWindow(hwnd);
  }
}

HWND TopLevelWindows::window(std::string_view label) const {
  Window* found = find(label);
  return found == nullptr ? nullptr : found->hwnd;
}

// The pointer is good only until that window is destroyed, so posted work looks the label up again
// instead of keeping it.
TopLevelWindows::Window* TopLevelWindows::find(std::string_view label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

LRESULT CALLBACK TopLevelWindows::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The record's pointer arrives as the last argument of CreateWindowExW. Windows sends
  // WM_GETMINMAXINFO even before WM_NCCREATE, when there is no pointer yet, which is one reason
  // for the null check below.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr || window->hwnd == nullptr) {
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return window->owner->handle(*window, message, wparam, lparam);
}

LRESULT TopLevelWindows::handle(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowContents* contents = options_.contents;
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      if (window.definition->minimum_size) {
        // Scaled on each request, so the limit follows the window to a monitor with another DPI: a
        // minimum of 400 x 300 is 500 x 375 at 120 DPI.
        const LogicalSize minimum = scaled(*window.definition->minimum_size, dpi_of(window.hwnd));
        limits->ptMinTrackSize = POINT{minimum.width, minimum.height};
      }
      // Maximised, a frameless window fills the work area, not the screen,
      // so the taskbar stays visible.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      if (::GetMonitorInfoW(::MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // The position counts from the monitor's corner, not the desktop's. On a monitor starting
        // at x = 1920 with a work area starting at 1980, it is 60.
        limits->ptMaxPosition = POINT{monitor.rcWork.left - monitor.rcMonitor.left,
                                      monitor.rcWork.top - monitor.rcMonitor.top};
        limits->ptMaxSize = POINT{monitor.rcWork.right - monitor.rcWork.left,
                                  monitor.rcWork.bottom - monitor.rcWork.top};
      }
      return 0;
    }
    case WM_DPICHANGED: {
      // Windows proposes a rectangle that suits the new DPI. Taking it keeps the window's apparent
      // size when it moves between monitors.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window.hwnd, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      if (contents != nullptr) {
        contents->fit(window.label);
        const bool maximized = wparam == SIZE_MAXIMIZED;
        // Minimising leaves last_maximized alone, so a maximised window that is minimised and
        // brought back reports no change.
        if (wparam != SIZE_MINIMIZED && maximized != window.last_maximized) {
          window.last_maximized = maximized;
          contents->state_changed(window.label, maximized);
        }
      }
      return 0;
    }
    case WM_MOVE:
      if (contents != nullptr) contents->moved(window.label);
      return 0;
    case WM_SHOWWINDOW:
      if (contents != nullptr) contents->visibility_changed(window.label, wparam != FALSE);
      break;
    case WM_ACTIVATE:
      // The keyboard goes to the page when the window becomes active.
      if (LOWORD(wparam) != WA_INACTIVE && contents != nullptr) contents->focus(window.label);
      break;
    case WM_DESTROY:
      // This frees the record, so the case must return and not fall out to the default call below,
      // which reads window.hwnd.
      destroyed(window);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window.hwnd, message, wparam, lparam);
}

void TopLevelWindows::destroyed(Window& window) {
  // Copied because the erase below frees the record that holds the label. The cleared user data
  // sends the messages that still follow, such as WM_NCDESTROY, to the default handling.
  const std::string label = window.label;
  ::SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 0);
  if (options_.contents != nullptr) options_.contents->detach(label);
  windows_.erase(windows_.find(label));
  // Runs last, so the callback already finds the main window gone from the map.
  if (label == window_label::kMain && options_.on_main_closed) options_.on_main_closed();
}

// --- Requests ---------------------------------------------------------------------------

Status TopLevelWindows::apply(std::string_view label, std::function<Status(Window&)> request) {
  // The label is copied into the call. The request is only referred to, which works because call
  // hands back the Status that running it produced. The lookup happens inside the call, on the
  // thread that changes the map.
  std::string name(label);
  return main_.call<void>([this, name = std::move(name), &request]() -> Status {
    Window* window = find(name);
    if (window == nullptr) return failure("no window \"" + name + "\"");
    return request(*window);
  });
}

bool TopLevelWindows::exists(std::string_view label) {
  std::string name(label);
  auto answer =
      main_.call<bool>([this, &name]() -> Outcome<bool> { return find(name) != nullptr; });
  // A call that fails counts as "does not exist".
  return answer && *answer;
}

Outcome<bool> TopLevelWindows::is_visible(std::string_view label) {
  std::string name(label);
  return main_.call<bool>([this, &name]() -> Outcome<bool> {
    Window* window = find(name);
    if (window == nullptr) return failure("no window \"" + name + "\"");
    // A minimised window still counts as visible here; only a hidden one does not.
    return ::IsWindowVisible(window->hwnd) != FALSE;
  });
}

Outcome<bool> TopLevelWindows::is_maximized(std::string_view label) {
  std::string name(label);
  return main_.call<bool>([this, &name]() -> Outcome<bool> {
    Window* window = find(name);
    if (window == nullptr) return failure("no window \"" + name + "\"");
    return ::IsZoomed(window->hwnd) != FALSE;
  });
}

Status TopLevelWindows::show(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    // A minimised window stays minimised, as on the other desktops; a
    // hidden one appears in its last state.
    ::ShowWindow(window.hwnd, ::IsIconic(window.hwnd) ? SW_SHOWMINIMIZED : SW_SHOW);
    return ok_status();
  });
}

Status TopLevelWindows::hide(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    ::ShowWindow(window.hwnd, SW_HIDE);
    return ok_status();
  });
}

Status TopLevelWindows::minimize(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    ::ShowWindow(window.hwnd, SW_MINIMIZE);
    return ok_status();
  });
}

Status TopLevelWindows::unminimize(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    // The check matters: SW_RESTORE on a maximised window would bring it back to normal size.
    if (::IsIconic(window.hwnd)) ::ShowWindow(window.hwnd, SW_RESTORE);
    return ok_status();
  });
}

Status TopLevelWindows::maximize(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    ::ShowWindow(window.hwnd, SW_MAXIMIZE);
    return ok_status();
  });
}

Status TopLevelWindows::unmaximize(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    // Without the check, SW_RESTORE would also bring back a minimised window or show a hidden one.
    if (::IsZoomed(window.hwnd)) ::ShowWindow(window.hwnd, SW_RESTORE);
    return ok_status();
  });
}

Status TopLevelWindows::close(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    // Only the thread that made a window may destroy it, hence the trip through apply. WM_DESTROY
    // is handled before this returns, so `window` is already freed on success.
    if (!::DestroyWindow(window.hwnd)) return failure(last_error_text());
    return ok_status();
  });
}

Status TopLevelWindows::focus(std::string_view label) {
  return apply(label, [](Window& window) -> Status {
    // Windows lets a program take the foreground only in some situations
    // (it was just used, or it got the last input); otherwise the taskbar
    // button flashes instead, which is the system's rule to keep.
    ::SetForegroundWindow(window.hwnd);
    ::SetFocus(window.hwnd);
    return ok_status();
  });
}

Status TopLevelWindows::set_always_on_top(std::string_view label, bool on_top) {
  return apply(label, [on_top](Window& window) -> Status {
    // SWP_NOZORDER is left out on purpose: with it, Windows would ignore the topmost argument.
    if (!::SetWindowPos(window.hwnd, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)) {
      return failure(last_error_text());
    }
    return ok_status();
  });
}

Status TopLevelWindows::set_size(std::string_view label, LogicalSize size) {
  return apply(label, [size](Window& window) { return resize(window.hwnd, size); });
}

// The position is in physical pixels and is passed on unscaled, unlike the logical size of
// set_size.
Status TopLevelWindows::set_position(std::string_view label, PhysicalPosition position) {
  return apply(label, [position](Window& window) -> Status {
    if (!::SetWindowPos(window.hwnd, nullptr, position.x, position.y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      return failure(last_error_text());
    }
    return ok_status();
  });
}

Status TopLevelWindows::center(std::string_view label) {
  return apply(label, [](Window& window) { return place_in_center(window.hwnd); });
}

// --- The pages' own operations -------------------------------------------------------

Outcome<Json> TopLevelWindows::operate(std::string_view label, shared::WindowOperation operation) {
  // Looks in the map directly, without main_.call, so this has to run on the message-loop thread.
  Window* window = find(label);
  if (window == nullptr) return failure("no window \"" + std::string(label) + "\"");
  HWND hwnd = window->hwnd;
  using Operation = shared::WindowOperation;
  switch (operation) {
    case Operation::kMinimize:
      ::ShowWindow(hwnd, SW_MINIMIZE);
      return Json(nullptr);
    case Operation::kMaximize:
      ::ShowWindow(hwnd, SW_MAXIMIZE);
      return Json(nullptr);
    case Operation::kUnmaximize:
      if (::IsZoomed(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
      return Json(nullptr);
    case Operation::kToggleMaximize: {
      const bool maximize = !::IsZoomed(hwnd);
      ::ShowWindow(hwnd, maximize ? SW_MAXIMIZE : SW_RESTORE);
      // Answers with the state asked for: true when the window was not maximised before.
      return Json(maximize);
    }
    case Operation::kIsMaximized:
      return Json(::IsZoomed(hwnd) != FALSE);
    case Operation::kClose:
      // After the answer: the page's view goes with the window.
      main_.post([this, name = std::string(label)] {
        // Looked up again by name, because the window may have gone between the post and this
        // moment.
        if (Window* found = find(name)) ::DestroyWindow(found->hwnd);
      });
      return Json(nullptr);
    case Operation::kStartDrag:
      // The system's move loop, started after the page's message is
      // answered (never inside the view's callback).
      main_.post([this, name = std::string(label)] {
        // The press on the page may have captured the mouse, so the capture is released first. A
        // button press reported on the caption then makes the default handling start its move
        // loop, although the window has no title bar.
        if (Window* found = find(name)) {
          ::ReleaseCapture();
          ::SendMessageW(found->hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        }
      });
      return Json(nullptr);
  }
  // Reached only for a value that none of the cases names.
  return Json(nullptr);
}

}  // namespace vyn::win32
