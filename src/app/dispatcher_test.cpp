#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include "app/arguments.h"
#include "app/command_table.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using Kind = DispatchOutcome::Kind;

TEST(CommandTableTest, HoldsEveryCommandOnce) {
  const auto table = command_table();
  EXPECT_EQ(table.size(), 60u);
  std::set<std::string_view> names;
  for (const CommandSpec& command : table) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    EXPECT_NE(command.handler, nullptr) << command.name;
  }
}

TEST(ArgumentsTest, ReadsByDeclaredTypes) {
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
  EXPECT_EQ(read->dump(), R"({"content":"c","closePanel":null,"input":{"title":null}})");
  EXPECT_EQ(read_arguments("cmd", {}, nullptr)->dump(), "{}");
  // Values built in-process as signed integers read the same as parsed ones.
  const std::vector<ArgSpec> count = {{"n", ArgType::UInt64, Presence::Required}};
  EXPECT_EQ(read_arguments("cmd", count, Json{{"n", 60}})->dump(), R"({"n":60})");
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
    args["id"] = std::move(c.value);
    auto read = read_arguments("get_task", specs, args);
    ASSERT_FALSE(read.has_value()) << c.message;
    EXPECT_NE(read.error().find(c.message), std::string::npos) << read.error().substr(0, 200);
    EXPECT_LT(read.error().size(), 200u);
  }
}

class DispatcherTest : public ::testing::Test {
 protected:
  testing::HeadlessApp app;
};

TEST_F(DispatcherTest, UnknownNamesAreBridgeErrors) {
  for (const char* name : {"get_Tasks", "GET_TASKS", "get_tasks ", " get_tasks", "", "nope"}) {
    const DispatchOutcome outcome = app.invoke(name);
    EXPECT_EQ(outcome.kind, Kind::BridgeError) << '"' << name << '"';
    EXPECT_TRUE(outcome.value.tree().is_string());
  }
}

TEST_F(DispatcherTest, ArgumentErrorsStopBeforeTheHandler) {
  app.os->clear_requests();
  EXPECT_EQ(app.invoke("delete_task").kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("delete_task", {{"id", 5}}).kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("set_floating_window_position", {{"x", 1}}).kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("set_floating_window_position", {{"x", 1.5}, {"y", 2}}).kind,
            Kind::BridgeError);
  EXPECT_EQ(app.invoke("copy_to_clipboard", {{"content", "x"}, {"closePanel", "no"}}).kind,
            Kind::BridgeError);
  EXPECT_EQ(app.invoke("create_task", {{"input", {{"title", "t"}, {"duration", -5}}}}).kind,
            Kind::BridgeError);
  EXPECT_EQ(app.invoke("get_tasks", Json::array()).kind, Kind::BridgeError);
  EXPECT_TRUE(app.os->requests().empty());
  EXPECT_TRUE(app.os->events().empty());
}

TEST_F(DispatcherTest, MembersNoArgumentNamesAreIgnored) {
  EXPECT_EQ(app.ok("set_floating_window_position", {{"x", 1}, {"y", 2}, {"z", "?"}}), nullptr);
  EXPECT_EQ(app.ok("get_floating_window_position", {{"whatever", true}}).dump(),
            R"({"x":1,"y":2})");
}

TEST_F(DispatcherTest, PoisonedPositionLockAnswersItsMessageAndChangesNothing) {
  app.app->state().floating_position.poison();
  app.os->clear_requests();
  const Json expected = AppError::internal("Position mutex poisoned").to_json();
  EXPECT_EQ(app.err("get_floating_window_position"), expected);
  EXPECT_EQ(app.err("set_floating_window_position", {{"x", 5}, {"y", 5}}), expected);
  EXPECT_EQ(app.err("toggle_floating_window"), expected);
  EXPECT_EQ(app.os->window("floating_timer")->visible, false);
  EXPECT_EQ(app.err("open_floating_window"), expected);
  // The size request before the lock stays done; nothing else happened.
  EXPECT_EQ(app.os->requests().back().op, "set_size");
  EXPECT_EQ(app.os->window("floating_timer")->visible, false);
}

TEST(PoisonableTest, AHolderThatThrowsPoisonsTheLock) {
  Poisonable<int> value(1);
  try {
    auto guard = value.lock();
    **guard = 2;
    throw std::runtime_error("failed half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(value.is_poisoned());
  EXPECT_FALSE(value.lock().has_value());

  Poisonable<int> healthy(1);
  { **healthy.lock() = 3; }
  EXPECT_EQ(**healthy.lock(), 3);
  EXPECT_FALSE(healthy.is_poisoned());
}

}  // namespace
}  // namespace vyn
