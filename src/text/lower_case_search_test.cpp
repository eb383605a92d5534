#include "text/lower_case_search.h"

#include <gtest/gtest.h>

#include <random>

#include "text/unicode_data.h"
#include "text/unicode_text.h"

namespace vyn::text {
namespace {

std::string utf8_of(int32_t c) { return unicode::encode(c); }

TEST(LowerCaseSearchTest, CharacterByCharacterEqualsWholeTextForEveryCodePointButCapitalSigma) {
  // Runs of 64 neighbours, so a mapping that depended on context would show.
  for (int32_t first = 0; first < 0x110000; first += 64) {
    std::string text;
    for (int32_t c = first; c < first + 64; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x03A3) continue;
      text += utf8_of(c);
    }
    std::string lowered;
    append_lower_by_character(lowered, text);
    ASSERT_EQ(lowered, to_lower(text)) << "code points from U+" << std::hex << first;
  }
}

TEST(LowerCaseSearchTest, FindsTheMatchAsASpanOfTheStoredText) {
  struct Case {
    std::string text;
    std::string query;  // lower-cased
    std::optional<TextSpan> expected;
  };
  const Case cases[] = {
      {"Hello World", "world", TextSpan{6, 11}},
      {"Hello World", "WORLD", std::nullopt},  // the query is already lower-cased
      {"Hello World", "", TextSpan{0, 0}},
      {"Hello", "hello!", std::nullopt},
      // Capital dotted I lower-cases to "i" + U+0307: three bytes from two.
      {"\u0130stanbul", "i\u0307stanbul", TextSpan{0, 9}},
      {"x\u0130y", "i", TextSpan{1, 3}},        // the match begins inside one lower form
      {"x\u0130y", "\u0307y", TextSpan{1, 4}},  // ... or ends inside one
      {"\u0130\u0130 \u00C9t\u00C9", "\u00e9t\u00e9", TextSpan{5, 10}},  // shifted by the I's
      {"a\u212A", "k", TextSpan{1, 4}},              // the Kelvin sign lower-cases to ASCII "k"
      {"\u2C6F\u023Ax", "\u2C65x", TextSpan{3, 6}},  // two bytes that become three
      {"STRASSE Stra\u1E9Ee", "stra\u00DFe", TextSpan{8, 16}},
      {"Caf\u00C9 caf\u00E9", "caf\u00E9", TextSpan{0, 5}},
      // Capital sigma: final or medial form decided by its neighbours.
      {"\u039F\u0394\u039F\u03A3 \u0391", to_lower("\u039F\u0394\u039F\u03A3"), TextSpan{0, 8}},
      {"\u039F\u0394\u039F\u03A3\u0391", "\u03bf\u03b4\u03bf\u03c3\u03b1", TextSpan{0, 10}},
      {"\u039F\u0394\u039F\u03A3\u0391", "\u03bf\u03b4\u03bf\u03c2", std::nullopt},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(find_in_lower_case(entry.text, entry.query), entry.expected)
        << "text '" << entry.text << "', query '" << entry.query << "'";
  }
}

TEST(LowerCaseSearchTest, FindsMatchesThatStraddleTheSlicesOfALongText) {
  // Slices of 256, 512, 1024 and then 2048 bytes: ends at 256, 768, 1792,
  // 3840...
  for (size_t before : {250u, 254u, 255u, 256u, 762u, 767u, 768u, 1790u, 1792u, 2040u, 2044u, 2045u,
                        2046u, 2047u, 2048u, 3836u, 3839u, 4093u, 6000u}) {
    std::string text(before, 'a');
    text += "\u00C9T\u00C9 \u0130X";
    text += std::string(3000, 'b');
    const auto span = find_in_lower_case(text, "\u00e9t\u00e9 i\u0307x");
    ASSERT_TRUE(span.has_value()) << before;
    EXPECT_EQ(*span, (TextSpan{before, before + 9})) << before;
    EXPECT_EQ(find_in_lower_case(text, "\u00e9t\u00e9 i\u0307y"), std::nullopt) << before;
  }
}

TEST(LowerCaseSearchTest, AgreesWithLowerCasingTheWholeTextOnRandomMixedText) {
  const std::vector<std::string> alphabet = {
      "a",      "B",      "k",  "\u212A", "\u0130",     "i",      "\u00DF", "\u1E9E",
      "\u00C9", "\u00E9", "\n", " ",      "\U0001F4DD", "\u2014", "\u0414", "\u0434"};
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Now and then long enough to cross several slices.
    const int length = static_cast<int>(round % 10 == 0 ? 300 + random() % 900 : random() % 40);
    for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    std::string query_source;
    const int query_length = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < query_length; ++k) query_source += alphabet[random() % alphabet.size()];
    const std::string query = to_lower(query_source);
    const std::string lowered = to_lower(text);
    const auto span = find_in_lower_case(text, query);
    ASSERT_EQ(span.has_value(), lowered.find(query) != std::string::npos)
        << "text '" << text << "', query '" << query << "'";
    if (span) {
      // The leftmost match of the whole lower-cased text lies inside the span.
      const size_t position = lowered.find(query);
      const size_t before = to_lower(text.substr(0, span->begin)).size();
      const size_t inside = to_lower(text.substr(span->begin, span->end - span->begin)).size();
      EXPECT_LE(before, position) << "text '" << text << "', query '" << query << "'";
      EXPECT_LE(position + query.size(), before + inside)
          << "text '" << text << "', query '" << query << "'";
    }
  }
}

TEST(LowerCaseSearchTest, CapitalSigmasGivenTheirFinalFormsNeedNoWholeText) {
  // A capital sigma lower-cases to the final form at the end of a word only.
  const std::vector<std::string> alphabet = {"\u03A3", "\u03A3", "\u03C3", "\u03B1", "A",      " ",
                                             "'",      "\u0130", "\u212A", ".",      "\u0301", "x"};
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(round % 10 == 0 ? 200 + random() % 700 : random() % 30);
    for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    const auto finals = final_sigma_offsets(text);
    std::string lowered;
    append_lower_with_sigmas(lowered, text, finals);
    ASSERT_EQ(lowered, to_lower(text)) << text;
    std::string query_source;
    const int query_length = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < query_length; ++k) query_source += alphabet[random() % alphabet.size()];
    const std::string query = to_lower(query_source);
    EXPECT_EQ(find_in_lower_case_by_character(text, query, finals),
              find_in_lowered(text, lowered, query))
        << "text '" << text << "', query '" << query << "'";
  }
  EXPECT_EQ(final_sigma_offsets("plain"), std::vector<size_t>{});
  EXPECT_EQ(final_sigma_offsets("\u039F\u0394\u039F\u03A3 \u03A3\u039F"), std::vector<size_t>{6});
}

}  // namespace
}  // namespace vyn::text
