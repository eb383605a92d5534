/*
 * Files a text under a category by trying fixed tables of prefixes and phrases in order, returning
 * at the first match. Link rules see the trimmed text as written, while the command, letter and
 * prompt tables are matched against a lower-cased copy, so their entries must be lower case.
 */
#include "models/clipboard/category.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/unicode_text.h"

namespace vyn {
namespace {

// Every prefix ends with a space, so a bare word ("ls", "gitk") is not a
// command.
constexpr std::array<std::string_view, 26> kCommandPrefixes = {
    "npm ", "pnpm ",  "yarn ",  "cargo ", "git ",        "docker ", "kubectl ", "cd ",   "ls ",
    "dir ", "mkdir ", "curl ",  "wget ",  "sudo ",       "python ", "python3 ", "pip ",  "brew ",
    "npx ", "ssh ",   "rustc ", "go ",    "powershell ", "export ", "set ",     "echo ",
};

constexpr std::array<std::string_view, 4> kLinkPrefixes = {"http://", "https://", "www.", "ftp://"};
constexpr std::array<std::string_view, 2> kLocalAddressPrefixes = {"localhost:", "127.0.0.1:"};

// The space after "hi" keeps words such as "high" from matching.
constexpr std::array<std::string_view, 4> kLetterOpenings = {"dear ", "hi ", "hello ", "subject:"};
constexpr std::array<std::string_view, 4> kLetterClosings = {"regards,", "best regards",
                                                             "sincerely,", "thank you,"};

constexpr std::array<std::string_view, 12> kPromptOpenings = {
    "create ",   "write ",     "explain ", "help me ", "generate ", "build ",
    "refactor ", "summarize ", "analyze ", "design ",  "fix this ", "act as ",
};
constexpr std::array<std::string_view, 2> kPromptMarkers = {"you are a", "prompt:"};

// A mail address fits in one short word.
constexpr size_t kMaxAddressBytes = 79;

template <size_t N>
bool starts_with_any(std::string_view text, const std::array<std::string_view, N>& prefixes) {
  return std::ranges::any_of(prefixes,
                             [text](std::string_view prefix) { return text.starts_with(prefix); });
}

template <size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& parts) {
  return std::ranges::any_of(parts, [text](std::string_view part) { return text.contains(part); });
}

// A loose test: the order of "@" and "." does not matter, so "first.last@host" passes.
bool looks_like_address(std::string_view text) {
  return text.contains('@') && text.contains('.') && !text.contains(' ') &&
         text.size() <= kMaxAddressBytes;
}

}  // namespace

std::string_view categorize_text(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (starts_with_any(trimmed, kLinkPrefixes) || trimmed.contains("://") ||
      starts_with_any(trimmed, kLocalAddressPrefixes)) {
    return category::kLinks;
  }
  const std::string lower = text::to_lower(trimmed);
  if (starts_with_any(lower, kCommandPrefixes)) return category::kCommands;
  // The address test takes the trimmed text because its limit counts bytes, and lower-casing can
  // change the length.
  if (looks_like_address(trimmed) || starts_with_any(lower, kLetterOpenings) ||
      contains_any(lower, kLetterClosings)) {
    return category::kEmails;
  }
  if (starts_with_any(lower, kPromptOpenings) || contains_any(lower, kPromptMarkers)) {
    return category::kPrompts;
  }
  return category::kText;
}

}  // namespace vyn
