// Win32HotKeys: system-wide key combinations through RegisterHotKey on the
// hidden message window. Windows reports a press (WM_HOTKEY) and never a
// release, so only presses reach the handler; MOD_NOREPEAT keeps a held
// combination from repeating. A combination another program holds is
// refused with the system's text.
//
// Threading: the message-loop thread (register_shortcut may be called from
// any thread; it runs there through the main thread's queue).
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/win32/main_thread.h"
#include "platform/win32/message_window.h"

namespace vyn::win32 {

// The virtual-key code of a hot-key service key name ("Space", "KeyV",
// "Digit1", "F5"), or nullopt for a name this backend does not know.
std::optional<UINT> virtual_key_of(std::string_view key);

class Win32HotKeys final : public HotKeys {
 public:
  Win32HotKeys(MessageWindow& window, MainThread& main);
  ~Win32HotKeys() override;
  Win32HotKeys(const Win32HotKeys&) = delete;
  Win32HotKeys& operator=(const Win32HotKeys&) = delete;

  void set_handler(Handler handler) override;
  Status register_shortcut(const Shortcut& shortcut) override;

 private:
  Status register_here(const Shortcut& shortcut);
  void pressed(WPARAM id);

  MessageWindow& window_;
  MainThread& main_;
  Handler handler_;                  // message-loop thread only
  std::vector<Shortcut> shortcuts_;  // message-loop thread only; index + 1 is the hot-key id
};

}  // namespace vyn::win32
