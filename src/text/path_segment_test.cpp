/*
 * Runs a table of segments through decode_path_segment and compares each result with the expected
 * name, or with nullopt for a refusal.
 */
#include "text/path_segment.h"

#include <gtest/gtest.h>

namespace vyn::text {
namespace {

TEST(PathSegmentTest, DecodesEscapesAndRefusesWhatNoNameHolds) {
  struct Case {
    std::string_view segment;
    std::optional<std::string> decoded;
  };
  // Escapes come in both hex cases, and "100%25" shows that a percent sign produced by decoding is
  // not decoded again.
  const Case cases[] = {
      {"get_tasks", "get_tasks"},
      {"a%20b", "a b"},
      {"%C3%A9t%c3%a9", "\xC3\xA9t\xC3\xA9"},
      {"100%25", "100%"},
      {"%2e%2E", ".."},  // a name to the decoder; callers that walk folders refuse it
      {"", std::nullopt},
      {"%", std::nullopt},
      {"a%2", std::nullopt},
      {"a%zz", std::nullopt},
      {"a%2Fb", std::nullopt},
      {"a%00", std::nullopt},
      {"a%0A", std::nullopt},
      {"a%7F", std::nullopt},
      {"a\tb", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_path_segment(c.segment), c.decoded) << c.segment;
  }
}

}  // namespace
}  // namespace vyn::text
