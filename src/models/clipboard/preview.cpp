#include "models/clipboard/preview.h"

#include <algorithm>

#include "text/unicode_text.h"

namespace vyn {
namespace {

std::string cut(std::string_view text) {
  if (text.size() <= kPreviewMaxBytes) return std::string(text);
  // A cut inside a multi-byte character moves back to that character's start.
  std::string preview(text.substr(0, text::floor_char_boundary(text, kPreviewMaxBytes)));
  preview += "...";
  return preview;
}

}  // namespace

std::string make_preview(std::string_view text) {
  // Trimming also drops the carriage return of a CR LF line end.
  const std::string_view trimmed_line = text::trim(text.substr(0, text.find('\n')));
  if (!trimmed_line.empty()) return cut(trimmed_line);

  // Only the part that can reach the preview is flattened, so a long text
  // costs no more than a short one; the bytes kept past the limit still mark
  // the text as too long, so cut() adds the "...".
  const std::string_view whole = text::trim(text);
  std::string flat(whole.substr(0, kPreviewMaxBytes + 4));
  std::ranges::replace(flat, '\n', ' ');
  return cut(flat);
}

std::string make_image_preview(uint32_t width, uint32_t height, std::string_view caption) {
  std::string preview = std::to_string(width) + " \u00d7 " + std::to_string(height) + " PNG";
  const std::string caption_line = make_preview(caption);
  if (!caption_line.empty()) preview += " \u00b7 " + caption_line;
  return preview;
}

}  // namespace vyn
