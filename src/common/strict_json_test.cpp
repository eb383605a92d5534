/*
 * Exercises parse_strict_json and locate_json_value on small hand-written texts and on generated
 * deep or wide ones. The generated texts press on the nesting limit and the duplicate-key check at
 * sizes where recursive or quadratic reading would show. Work whose speed matters runs on another
 * thread under a time bound. Expected faults are matched as substrings, while located positions
 * are compared exactly.
 */
#include "common/strict_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace vyn {
namespace {

// Only the brackets count towards the depth: a scalar in `inside` opens no container, so
// nested_arrays(2, "1") is "[[1]]" and two levels deep.
std::string nested_arrays(size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

std::string nested_objects(size_t depth) {
  std::string text;
  for (size_t level = 0; level < depth; ++level) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

// Keys run from k0 to k(members - 1), so passing one of them as `last_key` makes a duplicate:
// wide_object(2, "k0") gives {"k0":0,"k1":1,"k0":true}.
std::string wide_object(size_t members, std::string_view last_key = "") {
  std::string text = "{";
  for (size_t index = 0; index < members; ++index) {
    if (index > 0) text += ',';
    text += "\"k" + std::to_string(index) + "\":" + std::to_string(index);
  }
  if (!last_key.empty()) text += ",\"" + std::string(last_key) + "\":true";
  text += '}';
  return text;
}

// A watchdog for the shape tests: linear reading takes a fraction of a
// second, the quadratic reading this guards against took more than a minute.
template <typename Work>
auto within_a_generous_bound(Work work) {
  // Overrunning the bound records a failure but does not cancel the work: get() still blocks until
  // it ends, so what the callers capture by reference outlives its use.
  auto running = std::async(std::launch::async, std::move(work));
  EXPECT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  return running.get();
}

TEST(StrictJsonTest, ReadsValuesAndRefusesWhatIsNotOneCleanValue) {
  struct Case {
    std::string text;
    std::string fault;  // empty: parses
  };
  const Case cases[] = {
      {R"({"a": [1, -2, 3.5, "x", true, null, {}], "b": {"c": []}})", ""},
      {"  \"text\"  ", ""},
      {"{\"a\": 1,\n \"a\": 2}", "duplicate key `a` at line 2, column"},
      {R"({"a": {"b": 1, "b": 2}})", "duplicate key `b`"},
      {R"([{"b": 1}, {"b": 2}])", ""},  // the same key in two objects
      {"{} {}", "at line 1, column"},
      {"{\"a\": ", "at line 1, column"},
      {"nul", "at line 1, column"},
      {"", "at line 1, column"},
      {"[1e999]", "number overflow"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_strict_json(c.text);
    if (c.fault.empty()) {
      EXPECT_TRUE(parsed.has_value())
          << c.text << " -> " << (parsed ? std::string() : parsed.error());
    } else {
      // This is fatal because error() may only be read when there is no value.
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_NE(parsed.error().find(c.fault), std::string::npos)
          << c.text << " -> " << parsed.error();
    }
  }
}

TEST(StrictJsonTest, KeepsMembersInTheirWrittenOrder) {
  auto parsed = parse_strict_json(R"({"z": 1, "a": {"y": 2, "b": 3}, "m": [4]})");
  ASSERT_TRUE(parsed.has_value());
  // dump() writes members in stored order, so a map that sorted its keys would put "a" before "z"
  // here.
  EXPECT_EQ(parsed->dump(), R"({"z":1,"a":{"y":2,"b":3},"m":[4]})");
  EXPECT_EQ((*parsed)["a"]["b"], 3);
}

TEST(StrictJsonTest, NestingIsLimitedWhereverItGrows) {
  EXPECT_TRUE(parse_strict_json(nested_arrays(kMaxJsonDepth)).has_value());
  EXPECT_TRUE(parse_strict_json(nested_objects(kMaxJsonDepth)).has_value());
  // Containers of either kind share one count. In the text that starts with {"id": the object is
  // level 1, so the 256th bracket is level 257 and is refused at column 7 + 256 = 263.
  for (const std::string& text :
       {nested_arrays(kMaxJsonDepth + 1), nested_objects(kMaxJsonDepth + 1),
        // Far deeper than any stack would survive if anything recursed on it.
        nested_arrays(200'000), "{\"id\": " + nested_arrays(50'000, "\"x\"") + "}",
        // Unclosed: refused at the limit, before the end is even seen.
        std::string(1'000'000, '[')}) {
    auto parsed = parse_strict_json(text);
    ASSERT_FALSE(parsed.has_value()) << text.substr(0, 40);
    EXPECT_NE(parsed.error().find("nesting deeper than 256 levels at line 1, column"),
              std::string::npos)
        << parsed.error();
  }
  // The empty pointer names the whole document, which would end at the last bracket, but the walk
  // stops at the depth limit and so nothing is found.
  EXPECT_EQ(locate_json_value(nested_arrays(100'000), ""), std::nullopt);
}

TEST(StrictJsonTest, WideObjectsAreReadInProportionToTheirSize) {
  constexpr size_t kMembers = 200'000;
  const std::string wide = wide_object(kMembers);
  auto parsed = within_a_generous_bound([&] { return parse_strict_json(wide); });
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_EQ(parsed->size(), kMembers);
  EXPECT_EQ(parsed->begin().key(), "k0");
  // The last key is looked up as well as the first, to show that the members appended without a
  // look-up can still be found by name.
  EXPECT_EQ((*parsed)["k199999"], 199'999);

  // A duplicate at the very end of a wide object is still found.
  const std::string duplicated = wide_object(kMembers, "k0");
  auto refused = within_a_generous_bound([&] { return parse_strict_json(duplicated); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("duplicate key `k0`"), std::string::npos);

  // Locating a value walks the text once too.
  auto place = within_a_generous_bound([&] { return locate_json_value(wide, "/k199999"); });
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->line, 1u);
  EXPECT_EQ(place->column, wide.size());  // the closing brace, read to end the number
}

TEST(StrictJsonTest, LocatesTheEndOfTheValueAtAPointer) {
  // The line breaks matter, since the positions below count columns from the start of each line,
  // beginning at 1.
  const std::string text =
      "{\n  \"tasks\": [\n    {\"id\": \"a\"},\n    {\"id\": \"b\", \"d\": [7, 8]}\n  ],\n"
      "  \"a/b\": {\"~\": 1}\n}";
  struct Case {
    std::string pointer;
    std::optional<TextPosition> expected;
  };
  // A position is the last character read when the value ended. Strings and containers end on
  // their own closing character, but a number ends only once the next one is read: the 7 stands at
  // column 23 and is reported at 24, the comma. In "/a~1b/~0", ~1 stands for a slash and ~0 for a
  // tilde. "/tasks/2" is one past the last element, and "id" is no array index.
  const Case cases[] = {
      {"/tasks/1/d/0", TextPosition{4, 24}},
      {"/tasks/1/d", TextPosition{4, 27}},
      {"/tasks", TextPosition{5, 3}},
      {"/tasks/0", TextPosition{3, 15}},
      {"/tasks/0/id", TextPosition{3, 14}},
      {"/a~1b/~0", TextPosition{6, 17}},
      {"", TextPosition{7, 1}},
      {"/tasks/2", std::nullopt},
      {"/tasks/id", std::nullopt},
      {"/missing", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = locate_json_value(text, c.pointer);
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.pointer;
    if (found) {
      EXPECT_EQ(found->line, c.expected->line) << c.pointer;
      EXPECT_EQ(found->column, c.expected->column) << c.pointer;
    }
  }
  EXPECT_EQ(locate_json_value("{\"a\": ", "/a"), std::nullopt);
}

}  // namespace
}  // namespace vyn
