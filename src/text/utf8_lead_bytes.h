// What each byte allows when it starts a UTF-8 character: how many
// continuation bytes follow it and the range of the first of them. The one
// table that the decoder (unicode_data.cpp) and the validity check
// (unicode_text.cpp) read. Constant; thread-safe.
#pragma once

#include <array>
#include <cstdint>

namespace vyn::text {

struct Utf8LeadByte {
  static constexpr uint8_t kNotALead = 0xFF;
  uint8_t extra = kNotALead;  // continuation bytes, or kNotALead
  // The range of the first continuation byte: narrower after E0, ED, F0 and
  // F4, which would otherwise let overlong forms, surrogates or values above
  // U+10FFFF in.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
};

inline constexpr std::array<Utf8LeadByte, 256> kUtf8LeadBytes = [] {
  // Every entry set by hand: GCC 12 at -O2 emits the entries of a
  // value-initialised constexpr array of this struct that no loop below
  // sets as zeros (0xFF would then read as a one-byte character).
  std::array<Utf8LeadByte, 256> table;
  for (Utf8LeadByte& entry : table) entry = Utf8LeadByte{Utf8LeadByte::kNotALead, 0x80, 0xBF};
  for (int lead = 0; lead < 0x80; ++lead) table[lead] = {0, 0x80, 0xBF};
  for (int lead = 0xC2; lead <= 0xDF; ++lead) table[lead] = {1, 0x80, 0xBF};
  for (int lead = 0xE0; lead <= 0xEF; ++lead) table[lead] = {2, 0x80, 0xBF};
  for (int lead = 0xF0; lead <= 0xF4; ++lead) table[lead] = {3, 0x80, 0xBF};
  table[0xE0].low = 0xA0;
  table[0xED].high = 0x9F;
  table[0xF0].low = 0x90;
  table[0xF4].high = 0x8F;
  return table;
}();

}  // namespace vyn::text
