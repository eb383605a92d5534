/*
 * Checks the integer conversions against one table of values and the lookups against a small
 * object. Each table row is read directly and again as a member of an object, so both ways must
 * agree. The rows sit on both sides of the limits of int32_t, int64_t and uint64_t, where a wrong
 * cast would show.
 */
#include "common/json_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vyn {
namespace {

TEST(JsonFieldsTest, AnIntegerIsReadTheSameHoweverItIsStored) {
  constexpr uint64_t kMaxUnsigned = std::numeric_limits<uint64_t>::max();
  constexpr int64_t kMaxSigned = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMinSigned = std::numeric_limits<int64_t>::min();
  // One value with the result expected from each conversion; nullopt means refused.
  struct Case {
    const char* what;
    Json value;
    std::optional<uint64_t> non_negative;
    std::optional<int64_t> integer;
    std::optional<int32_t> int32;
  };
  // Pairs such as parsed 5 and Json(5) differ only in storage and must give equal results. 2^63 is
  // the first value that only the unsigned conversion accepts, and 2^64 is one that none does.
  // -2^31 is spelled -2147483647 - 1 because 2147483648 does not fit an int.
  const std::vector<Case> cases = {
      {"parsed 5 (stored unsigned)", Json::parse("5"), 5, 5, 5},
      {"built from int 5 (stored signed)", Json(5), 5, 5, 5},
      {"parsed 0", Json::parse("0"), 0, 0, 0},
      {"built from int 0", Json(0), 0, 0, 0},
      {"parsed -1", Json::parse("-1"), std::nullopt, -1, -1},
      {"built from int -1", Json(-1), std::nullopt, -1, -1},
      {"2^31 - 1", Json::parse("2147483647"), 2147483647, 2147483647, 2147483647},
      {"2^31", Json::parse("2147483648"), 2147483648, 2147483648, std::nullopt},
      {"-2^31", Json::parse("-2147483648"), std::nullopt, -2147483648LL, -2147483647 - 1},
      {"-2^31 - 1", Json::parse("-2147483649"), std::nullopt, -2147483649LL, std::nullopt},
      {"2^63 - 1", Json(kMaxSigned), uint64_t{kMaxSigned}, kMaxSigned, std::nullopt},
      {"2^63", Json::parse("9223372036854775808"), uint64_t{1} << 63, std::nullopt, std::nullopt},
      {"-2^63", Json(kMinSigned), std::nullopt, kMinSigned, std::nullopt},
      {"2^64 - 1", Json::parse("18446744073709551615"), kMaxUnsigned, std::nullopt, std::nullopt},
      {"2^64 (stored as a fraction)", Json::parse("18446744073709551616"), std::nullopt,
       std::nullopt, std::nullopt},
      {"a fraction", Json::parse("1.5"), std::nullopt, std::nullopt, std::nullopt},
      {"a whole fraction", Json::parse("5.0"), std::nullopt, std::nullopt, std::nullopt},
      {"an exponent form", Json::parse("1e3"), std::nullopt, std::nullopt, std::nullopt},
      {"true", Json(true), std::nullopt, std::nullopt, std::nullopt},
      {"a string of digits", Json("5"), std::nullopt, std::nullopt, std::nullopt},
      {"null", Json(nullptr), std::nullopt, std::nullopt, std::nullopt},
      {"an array", Json::array({5}), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a failure, so `what` is printed to tell which row failed.
    EXPECT_EQ(as_non_negative_integer(c.value), c.non_negative) << c.what;
    EXPECT_EQ(as_integer(c.value), c.integer) << c.what;
    EXPECT_EQ(as_int32(c.value), c.int32) << c.what;
    const Json object = {{"n", c.value}};
    EXPECT_EQ(non_negative_integer_member(object, "n"), c.non_negative) << c.what;
    EXPECT_EQ(integer_member(object, "n"), c.integer) << c.what;
  }
}

TEST(JsonFieldsTest, MembersAreFoundOnlyInObjects) {
  const Json object = {{"text", "a"}, {"number", 7}, {"nothing", nullptr}};
  // ASSERT stops the test here on nullptr, which the next line would dereference.
  ASSERT_NE(string_member(object, "text"), nullptr);
  EXPECT_EQ(*string_member(object, "text"), "a");
  EXPECT_EQ(string_member(object, "number"), nullptr);
  EXPECT_EQ(string_member(object, "missing"), nullptr);
  // A null member is present, so it differs from a missing one.
  EXPECT_NE(find_member(object, "nothing"), nullptr);
  EXPECT_EQ(find_member(object, "missing"), nullptr);
  // The search does not descend into an array, even when an element has the key.
  EXPECT_EQ(find_member(Json::array({object}), "text"), nullptr);
  EXPECT_EQ(non_negative_integer_member(object, "missing"), std::nullopt);
  // A bare number has no members; the lookup gives nullopt, not 7.
  EXPECT_EQ(non_negative_integer_member(Json(7), "number"), std::nullopt);
}

}  // namespace
}  // namespace vyn
