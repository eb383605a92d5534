/*
 * Trims, lower-cases, checks, measures and repairs UTF-8 text. Trimming and repair step through
 * the text with the shared decoder, while the validity check reads the lead byte table itself.
 * Counting and boundary searches look only at whether a byte is a continuation byte, so they do
 * not detect ill-formed text.
 */
#include "text/unicode_text.h"

#include <bit>
#include <cstring>

#include "text/ascii_case.h"
#include "text/unicode_data.h"
#include "text/utf8_lead_bytes.h"

namespace vyn::text {

std::string_view trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!unicode::is_white_space(unicode::next_code_point(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  // A text of nothing but white space was used up by the first loop, so this one is skipped and
  // the view is empty.
  while (end > start) {
    size_t previous = end;
    if (!unicode::is_white_space(unicode::previous_code_point(text, start, previous))) break;
    end = previous;
  }
  return text.substr(start, end - start);
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::string to_lower(std::string_view text) {
  // ASCII needs no tables; most text is mostly ASCII.
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) {
    return to_ascii_lower(text);
  }
  return unicode::full_lower(text);
}

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t length = text.size();
  size_t index = 0;
  while (index < length) {
    // A run of ASCII, eight bytes at a time: most text is mostly ASCII.
    while (index + 8 <= length) {
      uint64_t block;
      std::memcpy(&block, bytes + index, sizeof block);
      const uint64_t high_bits = block & 0x8080808080808080ULL;
      if (high_bits != 0) {
        if constexpr (std::endian::native == std::endian::little) {
          // In little-endian order the lowest set bit belongs to the first non-ASCII byte: bit 23
          // gives 23 / 8 = 2 bytes to skip. In other orders the next loop finds it.
          index += static_cast<size_t>(std::countr_zero(high_bits)) / 8;
        }
        break;
      }
      index += 8;
    }
    while (index < length && bytes[index] < 0x80) ++index;
    // Then a run of other characters.
    while (index < length && bytes[index] >= 0x80) {
      const Utf8LeadByte lead = kUtf8LeadBytes[bytes[index]];
      // The length test keeps the reads below inside the text: E2 82 at the end leaves 2 bytes
      // where 3 are needed.
      if (lead.extra == Utf8LeadByte::kNotALead || length - index <= lead.extra) return false;
      const unsigned char second = bytes[index + 1];
      if (second < lead.low || second > lead.high) return false;
      for (size_t k = 2; k <= lead.extra; ++k) {
        if ((bytes[index + k] & 0xC0) != 0x80) return false;
      }
      index += lead.extra + 1u;
    }
  }
  return true;
}

size_t code_point_count(std::string_view text) {
  size_t count = 0;
  // Adds 1 for each byte that is not a continuation byte, so "aé" gives 2 from 3 bytes.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

size_t floor_char_boundary(std::string_view text, size_t index) {
  if (index >= text.size()) return text.size();
  while (index > 0 && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) --index;
  return index;
}

size_t ceil_char_boundary(std::string_view text, size_t index) {
  while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) ++index;
  return std::min(index, text.size());
}

std::string to_valid_utf8(std::string text) {
  if (is_valid_utf8(text)) return text;
  std::string valid;
  valid.reserve(text.size() + 16);
  for (size_t index = 0; index < text.size();) {
    const size_t start = index;
    // A failed decode still consumes at least one byte, so the loop advances. E2 82 at the end
    // becomes one U+FFFD, but ED A0 80 becomes three.
    if (unicode::next_code_point(text, index) < 0) {
      valid += "\uFFFD";
    } else {
      valid.append(text, start, index - start);
    }
  }
  return valid;
}

}  // namespace vyn::text
