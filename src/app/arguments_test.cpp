/*
 * Checks read_arguments against small hand-written ArgSpec lists, so no command table, handler or
 * application takes part. One test sorts argument objects into accepted and rejected, one compares
 * the exact text of the object that comes back, and one looks at the error text for values of the
 * wrong type. The tests share no state.
 */
#include "app/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn {
namespace {

TEST(ArgumentsTest, ReadsByDeclaredTypes) {
  // Only id is required, so the rows below carry a valid id unless the id itself or the outermost
  // JSON type is what the row tries.
  const std::vector<ArgSpec> specs = {
      {"id", ArgType::String, Presence::Required},
      {"x", ArgType::Int32, Presence::Optional},
      {"n", ArgType::UInt64, Presence::Optional},
      {"flag", ArgType::Boolean, Presence::Optional},
      {"input",
       ArgType::Record,
       Presence::Optional,
       {{"status", ArgType::String, Presence::Optional, {}, {"pending", "completed"}}}},
  };
  struct Case {
    std::string args;
    bool accepted;
  };
  // The numbers sit on both sides of a limit: 2147483647 is 2^31 - 1 and passes as Int32, one more
  // fails. 1.0 fails although its value is whole, so the written form of a number counts.
  const Case cases[] = {
      {R"({"id": "a"})", true},
      {R"({"id": "a", "unknown": [1, 2]})", true},
      {R"({})", false},
      {R"({"id": null})", false},
      {R"({"id": 5})", false},
      {R"({"id": "a", "x": null, "n": null, "flag": null, "input": null})", true},
      {R"({"id": "a", "x": -2147483648})", true},
      {R"({"id": "a", "x": 2147483647})", true},
      {R"({"id": "a", "x": 2147483648})", false},
      {R"({"id": "a", "x": -2147483649})", false},
      {R"({"id": "a", "x": 1.0})", false},
      {R"({"id": "a", "x": "1"})", false},
      {R"({"id": "a", "n": 0})", true},
      {R"({"id": "a", "n": 18446744073709551615})", true},
      {R"({"id": "a", "n": -1})", false},
      {R"({"id": "a", "n": 2.5})", false},
      {R"({"id": "a", "flag": 1})", false},
      {R"({"id": "a", "input": {"status": "completed"}})", true},
      {R"({"id": "a", "input": {"status": "done"}})", false},
      {R"({"id": "a", "input": []})", false},
      {R"([])", false},
      {R"("text")", false},
  };
  for (const Case& c : cases) {
    auto read = read_arguments("cmd", specs, Json::parse(c.args));
    // A failing row prints its input and what came back, since all rows fail at the same source
    // line.
    EXPECT_EQ(read.has_value(), c.accepted)
        << c.args << " -> " << (read ? read->dump() : read.error());
  }
}

TEST(ArgumentsTest, NormalisesToTheDeclaredKeys) {
  const std::vector<ArgSpec> specs = {
      {"content", ArgType::String, Presence::Required},
      {"closePanel", ArgType::Boolean, Presence::Optional},
      {"input",
       ArgType::Record,
       Presence::Required,
       {{"title", ArgType::String, Presence::Optional}}},
  };
  auto read = read_arguments("cmd", specs,
                             Json::parse(R"({"extra": 1, "input": {"junk": 2}, "content": "c"})"));
  ASSERT_TRUE(read);
  // Comparing dumped text makes the order count too: content comes first, as declared, although
  // the input sent it last.
  EXPECT_EQ(read->dump(), R"({"content":"c","closePanel":null,"input":{"title":null}})");
  // With no specs, even null in place of the argument object is accepted.
  EXPECT_EQ(read_arguments("cmd", {}, nullptr)->dump(), "{}");
  // Values built in-process as signed integers read the same as parsed ones.
  const std::vector<ArgSpec> count = {{"n", ArgType::UInt64, Presence::Required}};
  EXPECT_EQ(read_arguments("cmd", count, Json{{"n", 60}})->dump(), R"({"n":60})");
  // A negative number has to be refused, not wrapped: -1 as an unsigned 64-bit value would be
  // 18446744073709551615.
  EXPECT_FALSE(read_arguments("cmd", count, Json{{"n", -1}}));
}

TEST(ArgumentsTest, AWrongValueIsNamedNotWrittenOut) {
  // Built in memory, deeper than any stack would survive a recursive writer.
  Json deep = "x";
  for (int level = 0; level < 200'000; ++level) {
    Json outer = Json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  struct Case {
    ArgType type;
    Json value;
    std::string message;
  };
  Case cases[] = {
      {ArgType::String, std::move(deep), "expected a string, found an array"},
      {ArgType::String, Json::object({{"a", 1}}), "expected a string, found an object"},
      {ArgType::Int32, std::string(1'000'000, 'y'),
       "expected a signed 32-bit integer, found a string of 1000000 bytes"},
      {ArgType::Int32, "seven", "expected a signed 32-bit integer, found \"seven\""},
      {ArgType::String, 7, "expected a string, found 7"},
      {ArgType::Boolean, nullptr, "expected a boolean, found null"},
  };
  for (Case& c : cases) {
    const std::vector<ArgSpec> specs = {{"id", c.type, Presence::Required}};
    Json args = Json::object();
    // Moved, because copying the nested value would walk all its 200,000 levels.
    args["id"] = std::move(c.value);
    auto read = read_arguments("get_task", specs, args);
    ASSERT_FALSE(read.has_value()) << c.message;
    EXPECT_NE(read.error().find(c.message), std::string::npos) << read.error().substr(0, 200);
    // This bound fails if the million-byte string is ever quoted in the error.
    EXPECT_LT(read.error().size(), 200u);
  }
}

}  // namespace
}  // namespace vyn
