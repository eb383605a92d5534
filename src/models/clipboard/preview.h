// The one-line preview shown for a clipboard item in lists. Pure function;
// thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vyn {

// Previews are cut after this many UTF-8 bytes (never inside a character).
inline constexpr size_t kPreviewMaxBytes = 140;

// The first line of `text`, trimmed, cut to kPreviewMaxBytes with "..." after
// a cut. When the first line is blank: the whole text trimmed, with its line
// feeds turned into spaces, cut the same way.
std::string make_preview(std::string_view text);

}  // namespace vyn
