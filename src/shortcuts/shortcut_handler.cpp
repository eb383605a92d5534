/*
 * Turns shortcut text into a Shortcut and maps a pressed shortcut to the window it toggles. parse
 * splits the text at plus signs, sets a flag for each modifier and passes other tokens to
 * key_name, which yields one key-code spelling for the different ways of writing a key. handle
 * works on the text form of the shortcut it receives and keeps no state between calls.
 */
#include "shortcuts/shortcut_handler.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "text/ascii_case.h"
#include "window_commands/window_toggle.h"

namespace vyn::shortcuts {
namespace {

// Tries single characters first, then named keys and function keys in any case, then the key-code
// form, whose case must match. Both "v" and "KeyV" give "KeyV", while "keyv" gives nothing.
std::optional<std::string> key_name(std::string_view token) {
  if (token.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(token[0]);
    if (std::isalpha(c)) return "Key" + std::string(1, text::to_ascii_upper(static_cast<char>(c)));
    if (std::isdigit(c)) return "Digit" + std::string(1, static_cast<char>(c));
    return std::nullopt;
  }
  const std::string name = text::to_ascii_lower(token);
  if (name == "space") return "Space";
  if (name == "enter" || name == "return") return "Enter";
  if (name == "tab") return "Tab";
  if (name == "escape" || name == "esc") return "Escape";
  if (name.size() >= 2 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int number = std::stoi(name.substr(1));
    // Rebuilding the name from the number drops leading zeros, so "f05" becomes "F5"; "f0" and
    // "f25" fall through and are refused.
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  // Already in key-code form ("KeyV", "Digit1").
  if (token.starts_with("Key") && token.size() == 4 && std::isupper(token[3])) {
    return std::string(token);
  }
  if (token.starts_with("Digit") && token.size() == 6 && std::isdigit(token[5])) {
    return std::string(token);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Shortcut> parse(std::string_view text) {
  Shortcut shortcut;
  bool have_key = false;
  size_t start = 0;
  // The bound includes text.size() so that a trailing plus yields one more, empty token. "Shift+"
  // is refused that way, as is empty text.
  while (start <= text.size()) {
    const size_t plus = text.find('+', start);
    const std::string_view token =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // The key must come last: "Shift+V" parses, "V+Shift" does not. Repeating a modifier merely
    // sets its flag again.
    if (token.empty() || have_key) return std::nullopt;
    const std::string name = text::to_ascii_lower(token);
    if (name == "shift") {
      shortcut.shift = true;
    } else if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" ||
               name == "ctrl") {
      // "CommandOrControl" means control on every platform here, while plain "cmd" sets super
      // below.
      shortcut.control = true;
    } else if (name == "alt" || name == "option") {
      shortcut.alt = true;
    } else if (name == "super" || name == "meta" || name == "command" || name == "cmd") {
      shortcut.super = true;
    } else if (auto key = key_name(token)) {
      shortcut.key = *key;
      have_key = true;
    } else {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return std::nullopt;
  return shortcut;
}

void handle(Platform& platform, const Shortcut& shortcut, KeyState state) {
  // A press and its release both arrive here; acting on both would toggle the window twice and
  // undo the effect.
  if (state != KeyState::Pressed) return;
  const std::string text = shortcut.text_form();
  if (text.find("Space") != std::string::npos) {
    window_commands::toggle_window(platform.windows, window_label::kQuickNote,
                                   window_commands::Showing::kOnTop);
  } else if (text.find("KeyV") != std::string::npos || text.find('V') != std::string::npos) {
    window_commands::toggle_window(platform.windows, window_label::kClipboardPanel,
                                   window_commands::Showing::kCenteredOnTop);
  }
}

}  // namespace vyn::shortcuts
