#include "services/note_service/note_search.h"

#include <algorithm>

#include "text/unicode_text.h"

namespace vyn {

std::string make_snippet(std::string_view content, text::TextSpan match) {
  constexpr size_t kBefore = 30;
  constexpr size_t kAfter = 50;
  const size_t start =
      text::floor_char_boundary(content, match.begin < kBefore ? 0 : match.begin - kBefore);
  const size_t end =
      text::ceil_char_boundary(content, std::min(content.size(), match.end + kAfter));
  std::string snippet;
  snippet.reserve(end - start + 6);
  if (start > 0) snippet += "...";
  for (char c : content.substr(start, end - start)) snippet += c == '\n' ? ' ' : c;
  if (end < content.size()) snippet += "...";
  return snippet;
}

}  // namespace vyn
