// The two global shortcuts: parsing their registered text and the handler
// that receives every press and release. The handler touches no AppState
// member and takes no lock; refused window requests are ignored.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace vyn::shortcuts {

inline constexpr std::string_view kQuickNote = "CommandOrControl+Shift+Space";
inline constexpr std::string_view kClipboardPanel = "CommandOrControl+Shift+V";

// Parses "CommandOrControl+Shift+Space" style text. Modifier names are
// case-insensitive; a single letter or digit becomes "KeyX" / "DigitN".
// nullopt when the text does not name one key with known modifiers.
std::optional<Shortcut> parse(std::string_view text);

void handle(Platform& platform, const Shortcut& shortcut, KeyState state);

}  // namespace vyn::shortcuts
