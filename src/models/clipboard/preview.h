// The one-line preview shown for a clipboard item in lists. Pure function;
// thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyn {

// Previews are cut after this many UTF-8 bytes (never inside a character).
inline constexpr size_t kPreviewMaxBytes = 140;

// The first line of `text`, trimmed, cut to kPreviewMaxBytes with "..." after
// a cut. When the first line is blank: the whole text trimmed, with its line
// feeds turned into spaces, cut the same way.
std::string make_preview(std::string_view text);

// An image item's line: its size and kind ("1920 × 1080 PNG"), then " · "
// and the preview of its caption when it has one.
std::string make_image_preview(uint32_t width, uint32_t height, std::string_view caption);

}  // namespace vyn
