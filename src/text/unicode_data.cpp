// UTF-8 decoding, the same on every system.
#include "text/unicode_data.h"

#include "text/utf8_lead_bytes.h"

namespace vyn::text::unicode {

int32_t next_code_point(std::string_view text, size_t& index) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t lead_byte = bytes[index++];
  const Utf8LeadByte lead = kUtf8LeadBytes[lead_byte];
  if (lead.extra == 0) return lead_byte;
  if (lead.extra == Utf8LeadByte::kNotALead) return -1;
  // Keeps the payload bits of the lead byte: the mask is 0x1F for one continuation byte and 0x07
  // for three. For C3 A9 this gives 3, and (3 << 6) | 0x29 is 0xE9.
  int32_t c = lead_byte & (0x3F >> lead.extra);
  for (uint8_t k = 0; k < lead.extra; ++k) {
    if (index >= text.size()) return -1;
    const uint8_t trail = bytes[index];
    const uint8_t low = k == 0 ? lead.low : 0x80;
    const uint8_t high = k == 0 ? lead.high : 0xBF;
    // The offending byte stays unread, so the next call starts on it: E2 82 41 gives -1 with the
    // index at 2, and then 41 decodes as "A".
    if (trail < low || trail > high) return -1;
    c = (c << 6) | (trail & 0x3F);
    ++index;
  }
  return c;
}

int32_t previous_code_point(std::string_view text, size_t start, size_t& index) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t end = index;
  size_t lead = end - 1;
  // A character is at most four bytes: its lead lies at most three back.
  while (lead > start && end - lead < 4 && (bytes[lead] & 0xC0) == 0x80) --lead;
  size_t next = lead;
  // Decodes forward from the supposed lead, with the text cut at `end` so that no later byte
  // counts. Stopping before `end` means the last byte completes no character, and only that byte
  // is stepped over.
  const int32_t c = next_code_point(text.substr(0, end), next);
  if (c < 0 || next != end) {
    index = end - 1;
    return -1;
  }
  index = lead;
  return c;
}

std::string encode(int32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

}  // namespace vyn::text::unicode
