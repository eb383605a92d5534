// What a Linux clipboard offers, by MIME type (X11 targets and Wayland
// offers name them alike): which image type to ask for, and the HTML a
// browser offers beside an image as text. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyn {

// The image types the history reads, best first: the lossless ones before
// JPEG and GIF. Never SVG or any other type that can carry script.
std::span<const std::string_view> readable_image_types();

// The first of readable_image_types() among `offered` (compared without
// case), as offered; nullopt when there is none.
std::optional<std::string> best_image_type(std::span<const std::string> offered);

// "text/html" as offered, compared without case.
bool is_html_type(std::string_view type);

// HTML as a program offered it, as UTF-8: some browsers offer it as UTF-16
// with a byte order mark. Bytes that are neither come back as they are.
std::string html_as_utf8(std::string_view bytes);

}  // namespace vyn
