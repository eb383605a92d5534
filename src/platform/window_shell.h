// WindowShell: requests to the application's windows, addressed by label
// ("main", "floating_timer", "quick_note", "clipboard_panel").
//
// Every request may be refused with an error text; a refusal is a value,
// never an exception. Implementations may be called from any thread: a
// desktop backend applies the request on its event-loop thread and waits.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/status.h"

namespace vyn {

namespace window_label {
inline constexpr std::string_view kMain = "main";
inline constexpr std::string_view kFloatingTimer = "floating_timer";
inline constexpr std::string_view kQuickNote = "quick_note";
inline constexpr std::string_view kClipboardPanel = "clipboard_panel";
}  // namespace window_label

// Device-independent pixels.
struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// Physical screen pixels of the window's outer top-left corner.
struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Whether a window with this label exists (false after it was closed).
  virtual bool exists(std::string_view label) = 0;

  virtual Outcome<bool> is_visible(std::string_view label) = 0;
  virtual Outcome<bool> is_maximized(std::string_view label) = 0;

  virtual Status show(std::string_view label) = 0;
  virtual Status hide(std::string_view label) = 0;
  virtual Status minimize(std::string_view label) = 0;
  virtual Status unminimize(std::string_view label) = 0;
  virtual Status maximize(std::string_view label) = 0;
  virtual Status unmaximize(std::string_view label) = 0;
  // Destroys the window; later lookups find nothing.
  virtual Status close(std::string_view label) = 0;
  virtual Status focus(std::string_view label) = 0;
  virtual Status set_always_on_top(std::string_view label, bool on_top) = 0;
  virtual Status set_size(std::string_view label, LogicalSize size) = 0;
  virtual Status set_position(std::string_view label, PhysicalPosition position) = 0;
  // Centres the window on the screen it is on.
  virtual Status center(std::string_view label) = 0;
};

}  // namespace vyn
