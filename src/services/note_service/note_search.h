// Search over notes: which notes match a query and the excerpt shown for a
// match in the text. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "text/lower_case_search.h"

namespace vyn {

// The excerpt around `match` in `content` (the text as stored): 30 bytes
// before the match and 50 after it, widened to whole characters, with line
// feeds shown as spaces and "..." on each side where text was left out.
std::string make_snippet(std::string_view content, text::TextSpan match);

}  // namespace vyn
