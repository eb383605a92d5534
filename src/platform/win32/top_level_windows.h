// TopLevelWindows: the four application windows as top-level Win32 windows
// made from their definitions, and every window request of the core.
//
// No system frame (the pages draw their own); tool windows for the ones that
// skip the taskbar; always-on-top where the definition says; windows marked
// transparent get no redirection surface, so only what their view draws is
// seen. The process is per-monitor DPI aware (v2): sizes are logical pixels
// scaled by the window's monitor, positions physical pixels, and a window
// moved to a monitor of another scale takes the size the system suggests.
// A resizable window can be resized from its edges. Each window hosts the
// view of its label when views are given (the WebView2 interface); tests use
// the windows alone.
//
// Threading: built and destroyed on the message-loop thread; the WindowShell
// requests may be called from any thread and are applied there, in order.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/shared/bridge_request.h"
#include "platform/win32/main_thread.h"
#include "platform/window_definitions.h"
#include "platform/window_shell.h"

namespace vyn::win32 {

// What the windows tell the views that fill them (the WebView2 interface).
class WindowContents {
 public:
  virtual ~WindowContents() = default;
  virtual void attach(std::string_view label, HWND window, bool transparent) = 0;
  virtual void detach(std::string_view label) = 0;
  virtual void fit(std::string_view label) = 0;
  virtual void moved(std::string_view label) = 0;
  virtual void state_changed(std::string_view label, bool maximized) = 0;
  virtual void visibility_changed(std::string_view label, bool visible) = 0;
  virtual void focus(std::string_view label) = 0;
};

class TopLevelWindows final : public WindowShell {
 public:
  struct Options {
    HICON icon = nullptr;                // the application's icon
    WindowContents* contents = nullptr;  // none: empty windows
    MainWindowAtStart main_window = MainWindowAtStart::Shown;
    // The main window was destroyed (the program lives on in the tray).
    std::function<void()> on_main_closed;
  };

  // Message-loop thread. Fails with the system's text when a window cannot
  // be made.
  static std::expected<std::unique_ptr<TopLevelWindows>, std::string> create(MainThread& main,
                                                                             Options options);
  ~TopLevelWindows() override;
  TopLevelWindows(const TopLevelWindows&) = delete;
  TopLevelWindows& operator=(const TopLevelWindows&) = delete;

  // The window of `label`, or nullptr (message-loop thread).
  HWND window(std::string_view label) const;

  // A page's own window operation on its window (message-loop thread).
  Outcome<Json> operate(std::string_view label, shared::WindowOperation operation);

  // --- WindowShell (any thread) -------------------------------------------------
  bool exists(std::string_view label) override;
  Outcome<bool> is_visible(std::string_view label) override;
  Outcome<bool> is_maximized(std::string_view label) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status minimize(std::string_view label) override;
  Status unminimize(std::string_view label) override;
  Status maximize(std::string_view label) override;
  Status unmaximize(std::string_view label) override;
  Status close(std::string_view label) override;
  Status focus(std::string_view label) override;
  Status set_always_on_top(std::string_view label, bool on_top) override;
  Status set_size(std::string_view label, LogicalSize size) override;
  Status set_position(std::string_view label, PhysicalPosition position) override;
  Status center(std::string_view label) override;

 private:
  struct Window;
  TopLevelWindows(MainThread& main, Options options);

  std::expected<void, std::string> build();
  Window* find(std::string_view label) const;
  // Runs `request` on the window of `label` on the message-loop thread.
  Status apply(std::string_view label, std::function<Status(Window&)> request);
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
  void destroyed(Window& window);

  MainThread& main_;
  Options options_;
  // Message-loop thread only:
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
};

// The physical size of `size` at `dpi` (96 is 100 %).
LogicalSize scaled(LogicalSize size, UINT dpi);

}  // namespace vyn::win32
