/*
 * Drives the two login-start commands through a headless app and compares their answers with the
 * state held by its platform object, app.os. The steps form one sequence, each starting from what
 * the step before left: off, on, removed from outside, then failing and working again.
 */
#include "services/login_start/login_start_commands.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

using Kind = DispatchOutcome::Kind;

TEST(LoginStartCommandsTest, AnswersWhatThePlatformReports) {
  testing::HeadlessApp app;
  EXPECT_EQ(app.ok("get_start_at_login"), false);
  EXPECT_EQ(app.ok("set_start_at_login", {{"enabled", true}}), true);
  EXPECT_EQ(app.os->login_start(), LoginStart::On);
  EXPECT_EQ(app.ok("get_start_at_login"), true);
  // Changed outside the app (the user deleted the entry): the answer follows.
  ASSERT_TRUE(app.os->set_login_start(LoginStart::Off));
  EXPECT_EQ(app.ok("get_start_at_login"), false);
  EXPECT_EQ(app.ok("set_start_at_login", {{"enabled", false}}), false);

  // A missing or non-boolean argument ends as a BridgeError, apart from the Error kind that a
  // platform refusal gives below.
  EXPECT_EQ(app.invoke("set_start_at_login").kind, Kind::BridgeError);
  EXPECT_EQ(app.invoke("set_start_at_login", {{"enabled", "yes"}}).kind, Kind::BridgeError);

  app.os->fail_login_start("Permission denied (os error 13)");
  const DispatchOutcome refused = app.invoke("set_start_at_login", {{"enabled", true}});
  EXPECT_EQ(refused.kind, Kind::Error);
  EXPECT_EQ(refused.value.tree(), (Json{{"StorageError",
                                  "Failed to change the login start: Permission denied (os "
                                  "error 13)"}}));
  EXPECT_EQ(app.invoke("get_start_at_login").value.tree(),
            (Json{{"StorageError",
                   "Failed to read the login start: Permission denied (os error "
                   "13)"}}));
  app.os->fail_login_start(std::nullopt);
  // The refused switch to on left nothing behind.
  EXPECT_EQ(app.ok("get_start_at_login"), false);
  EXPECT_TRUE(app.os->events().empty());
}

}  // namespace
}  // namespace vyn
