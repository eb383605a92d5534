// The generated tables that stand in for ICU on Windows answer exactly as ICU
// does: every code point's properties and lower form, and whole texts,
// malformed UTF-8 included. Built only where ICU is (Linux).
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <map>
#include <random>

#include "text/unicode_data.h"
#include "text/unicode_tables.h"

namespace vyn::text {
namespace {

TEST(UnicodeTablesTest, PropertiesEqualIcuForEveryCodePoint) {
  for (int32_t c = 0; c < 0x110000; ++c) {
    ASSERT_EQ(tables::is_white_space(c), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)))
        << "U+" << std::hex << c;
    ASSERT_EQ(tables::is_cased(c), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_CASED)))
        << "U+" << std::hex << c;
    ASSERT_EQ(tables::is_case_ignorable(c),
              static_cast<bool>(u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE)))
        << "U+" << std::hex << c;
  }
  EXPECT_FALSE(tables::is_white_space(-1));
}

TEST(UnicodeTablesTest, LowerFormsEqualIcuForEveryCodePoint) {
  std::map<int32_t, std::string> from_tables, from_icu;
  tables::for_each_lowercase_change(
      [&](int32_t c, std::string_view lower) { from_tables.emplace(c, lower); });
  unicode::for_each_lowercase_change(
      [&](int32_t c, std::string_view lower) { from_icu.emplace(c, lower); });
  EXPECT_GT(from_icu.size(), 1000u);
  EXPECT_EQ(from_tables, from_icu);
  // Each character alone, and each between letters (where a capital sigma
  // takes its final or medial form).
  for (int32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string alone = unicode::encode(c);
    ASSERT_EQ(tables::full_lower(alone), unicode::full_lower(alone)) << "U+" << std::hex << c;
    const std::string between = "A" + alone + "b";
    ASSERT_EQ(tables::full_lower(between), unicode::full_lower(between)) << "U+" << std::hex << c;
  }
}

// Random texts drawn from pieces that matter to lower-casing and decoding:
// capital sigma with cased and case-ignorable neighbours, dotted capital I,
// ASCII, and bytes that are not UTF-8 (lone continuations, truncated and
// overlong sequences, surrogates, values above U+10FFFF).
std::string random_text(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "\u03A3", "\u03A3", "\u03A3", "A", "a", " ", "'", "\u00AD", "\u0301", ".", "\u0130",
      "\u1E9E", "\u2126", "\U00010400", "\u00DF", "\u01C5", "Z", "\u3000", "\u0345", "\u02B0",
      "\x80", "\xBF", "\xC0\xAF", "\xC2", "\xE0\x80", "\xE2\x82", "\xED\xA0\x80", "\xF0\x90",
      "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE2\x80\xA8", "\xC3\x80", "\xF0\x9D\x90\x80",
      "\xE1\xBE\x88"};
  std::string text;
  const size_t length = random() % 12;
  for (size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
  return text;
}

TEST(UnicodeTablesTest, WholeTextsEqualIcuOverARandomSampleWithMalformedUtf8) {
  std::mt19937 random(20261214);
  for (int trial = 0; trial < 200000; ++trial) {
    std::string text = random_text(random);
    if (trial % 4 == 0) {
      // Entirely random bytes too.
      text.clear();
      const size_t length = random() % 10;
      for (size_t i = 0; i < length; ++i) text += static_cast<char>(random() % 256);
    }
    ASSERT_EQ(tables::full_lower(text), unicode::full_lower(text)) << ::testing::PrintToString(text);
  }
}

TEST(UnicodeTablesTest, DecodingEqualsIcuOverRandomBytes) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200000; ++trial) {
    std::string text = random_text(random);
    if (trial % 2 == 0) {
      text.clear();
      const size_t length = 1 + random() % 8;
      for (size_t i = 0; i < length; ++i) text += static_cast<char>(0x70 + random() % 0x90);
    }
    if (text.empty()) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    // Forwards, as ICU's U8_NEXT.
    size_t ours = 0;
    int32_t theirs = 0;
    while (theirs < length) {
      UChar32 expected;
      U8_NEXT(bytes, theirs, length, expected);
      const int32_t got = unicode::next_code_point(text, ours);
      ASSERT_EQ(got, expected < 0 ? -1 : expected) << ::testing::PrintToString(text);
      ASSERT_EQ(ours, static_cast<size_t>(theirs)) << ::testing::PrintToString(text);
    }
    // Backwards, as ICU's U8_PREV where it finds a character; both refuse
    // the same ill-formed ends.
    int32_t end = length;
    size_t our_end = text.size();
    UChar32 expected;
    U8_PREV(bytes, 0, end, expected);
    const int32_t got = unicode::previous_code_point(text, 0, our_end);
    ASSERT_EQ(got, expected < 0 ? -1 : expected) << ::testing::PrintToString(text);
    if (got >= 0) {
      ASSERT_EQ(our_end, static_cast<size_t>(end)) << ::testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace vyn::text
