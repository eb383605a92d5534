#include "platform/win32/win32_hot_keys.h"

#include "platform/win32/last_error.h"

namespace vyn::win32 {

std::optional<UINT> virtual_key_of(std::string_view key) {
  if (key == "Space") return VK_SPACE;
  if (key.size() == 4 && key.starts_with("Key") && key[3] >= 'A' && key[3] <= 'Z') {
    // Windows key codes for A to Z and 0 to 9 equal their ASCII codes, so "KeyV" gives 'V', 0x56.
    return static_cast<UINT>(key[3]);
  }
  if (key.size() == 6 && key.starts_with("Digit") && key[5] >= '0' && key[5] <= '9') {
    return static_cast<UINT>(key[5]);
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int number = 0;
    for (char digit : key.substr(1)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      number = number * 10 + (digit - '0');
    }
    // "F12" gives VK_F1 + 11; "F0" and "F25" fall through to nullopt.
    if (number >= 1 && number <= 24) return static_cast<UINT>(VK_F1 + number - 1);
  }
  return std::nullopt;
}

Win32HotKeys::Win32HotKeys(MessageWindow& window, MainThread& main) : window_(window), main_(main) {
  window_.on(WM_HOTKEY, [this](WPARAM id, LPARAM) -> LRESULT {
    pressed(id);
    return 0;
  });
}

Win32HotKeys::~Win32HotKeys() {
  for (size_t index = 0; index < shortcuts_.size(); ++index) {
    ::UnregisterHotKey(window_.hwnd(), static_cast<int>(index + 1));
  }
  // The constructor's callback captures this, so it is replaced before the object goes away.
  window_.on(WM_HOTKEY, [](WPARAM, LPARAM) -> LRESULT { return 0; });
}

void Win32HotKeys::set_handler(Handler handler) {
  if (main_.is_current()) {
    handler_ = std::move(handler);
    return;
  }
  (void)main_.call<void>([this, &handler]() -> Status {
    handler_ = std::move(handler);
    return ok_status();
  });
}

Status Win32HotKeys::register_shortcut(const Shortcut& shortcut) {
  return main_.call<void>([this, &shortcut] { return register_here(shortcut); });
}

Status Win32HotKeys::register_here(const Shortcut& shortcut) {
  const std::optional<UINT> key = virtual_key_of(shortcut.key);
  if (!key) return failure("the key \"" + shortcut.key + "\" has no Windows key code");
  UINT modifiers = MOD_NOREPEAT;
  if (shortcut.shift) modifiers |= MOD_SHIFT;
  if (shortcut.control) modifiers |= MOD_CONTROL;
  if (shortcut.alt) modifiers |= MOD_ALT;
  if (shortcut.super) modifiers |= MOD_WIN;
  const int id = static_cast<int>(shortcuts_.size() + 1);
  if (!::RegisterHotKey(window_.hwnd(), id, modifiers, *key)) {
    return failure(last_error_text());
  }
  shortcuts_.push_back(shortcut);
  return ok_status();
}

void Win32HotKeys::pressed(WPARAM id) {
  if (id == 0 || id > shortcuts_.size() || !handler_) return;
  // A copy: the handler may register or replace while it runs.
  const Shortcut shortcut = shortcuts_[id - 1];
  Handler handler = handler_;
  handler(shortcut, KeyState::Pressed);
}

}  // namespace vyn::win32
