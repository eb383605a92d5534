// The caption of an image copied with HTML beside it and no plain text (what
// a browser's "Copy image" offers): the HTML's own text, else the image's
// alternative text, else its web address. Only text is taken out; nothing of
// the HTML is kept or shown as HTML. Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vyn {

// White space collapsed to single spaces, trimmed; empty when the HTML
// carries no text, no alternative text and no http(s) address.
std::string caption_from_html(std::string_view html);

}  // namespace vyn
