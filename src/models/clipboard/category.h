// The categories a capture is filed under: five for texts, by the rules that
// pick one, and one for images. Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace vyn::category {

inline constexpr std::string_view kLinks = "Links";
inline constexpr std::string_view kCommands = "Commands";
inline constexpr std::string_view kEmails = "Emails";
inline constexpr std::string_view kPrompts = "Prompts";
inline constexpr std::string_view kText = "Text";
inline constexpr std::string_view kImages = "Images";

}  // namespace vyn::category

namespace vyn {

// The category of `text`, by the first rule that applies: addresses, then
// command lines, then mail addresses and letters, then requests to an
// assistant, else plain text. The text is trimmed first.
std::string_view categorize_text(std::string_view text);

}  // namespace vyn
