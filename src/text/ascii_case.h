// ASCII letter case: for names that are ASCII by definition (host names,
// MIME types, key names, desktop names, Windows device names) and for the
// ASCII paths of the Unicode rules. Every other byte passes unchanged, so
// UTF-8 text keeps its other characters. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vyn::text {

constexpr char to_ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char to_ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = to_ascii_lower(c);
  return lower;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t index = 0; index < a.size(); ++index) {
    if (to_ascii_lower(a[index]) != to_ascii_lower(b[index])) return false;
  }
  return true;
}

}  // namespace vyn::text
