/*
 * Picks an image type from a clipboard's offers by walking a fixed preference list, and turns
 * offered HTML into UTF-8 by its byte order mark. Nothing is kept between calls.
 */
#include "platform/linux/clipboard_types.h"

#include <glib.h>

namespace vyn {
namespace {

// The order is the preference: best_image_type() tries these from first to last.
constexpr std::string_view kImageTypes[] = {
    "image/png",  "image/bmp",  "image/x-bmp", "image/x-ms-bmp",
    "image/tiff", "image/webp", "image/jpeg",  "image/gif",
};

// Lengths are compared first because the views need not end in NUL and a mere prefix must not
// match.
bool same_type(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::span<const std::string_view> readable_image_types() { return kImageTypes; }

std::optional<std::string> best_image_type(std::span<const std::string> offered) {
  // Preference is the outer loop, so the order in which the program offered its types does not
  // matter.
  for (std::string_view wanted : kImageTypes) {
    for (const std::string& type : offered) {
      if (same_type(type, wanted)) return type;
    }
  }
  return std::nullopt;
}

bool is_html_type(std::string_view type) { return same_type(type, "text/html"); }

std::string html_as_utf8(std::string_view bytes) {
  const char* from = nullptr;
  if (bytes.starts_with("\xff\xfe")) from = "UTF-16LE";
  if (bytes.starts_with("\xfe\xff")) from = "UTF-16BE";
  if (from == nullptr) return std::string(bytes);
  gsize written = 0;
  // Skips the two bytes of the mark, so it does not end up in the text.
  gchar* converted = g_convert(bytes.data() + 2, static_cast<gssize>(bytes.size() - 2), "UTF-8",
                               from, nullptr, &written, nullptr);
  if (converted == nullptr) return std::string(bytes);
  std::string text(converted, written);
  g_free(converted);
  return text;
}

}  // namespace vyn
