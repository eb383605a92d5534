/*
 * Checks where a command stops and what it answers then: an unknown name or unfit arguments give a
 * BridgeError, while a failure inside a handler gives the AppError JSON. Commands run against a
 * headless app, whose recorded requests, events and window state show whether a handler acted.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

using Kind = DispatchOutcome::Kind;

class DispatcherTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a lock poisoned in one does not reach the
  // next.
  testing::HeadlessApp app;
};

TEST_F(DispatcherTest, UnknownNamesAreBridgeErrors) {
  // Near misses in case and surrounding spaces must fail too, since names are matched exactly.
  for (const char* name : {"get_Tasks", "GET_TASKS", "get_tasks ", " get_tasks", "", "nope"}) {
    const DispatchOutcome outcome = app.invoke(name);
    EXPECT_EQ(outcome.kind, Kind::BridgeError) << '"' << name << '"';
    EXPECT_TRUE(outcome.value.tree().is_string());
  }
}

TEST_F(DispatcherTest, ArgumentErrorsStopBeforeTheHandler) {
  // Drops what start-up recorded, so the emptiness check on requests below covers just these
  // calls.
  app.os->clear_requests();
  EXPECT_EQ(app.invoke("delete_task").kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("delete_task", {{"id", 5}}).kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("set_floating_window_position", {{"x", 1}}).kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("set_floating_window_position", {{"x", 1.5}, {"y", 2}}).kind,
            Kind::BridgeError);
  EXPECT_EQ(app.invoke("copy_to_clipboard", {{"content", "x"}, {"closePanel", "no"}}).kind,
            Kind::BridgeError);
  // The bad value sits inside the input object: nested members are checked before the handler as
  // well.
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
  // Cleared here so that the last request checked below can come only from the calls in this test.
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

}  // namespace
}  // namespace vyn
