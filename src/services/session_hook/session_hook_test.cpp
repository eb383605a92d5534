#include "services/session_hook/session_hook.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/day_plan_tick.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::HeadlessApp;

class SessionHookTest : public ::testing::Test {
 protected:
  SessionHookTest() { app.app->context().warnings = &warnings; }

  std::string task(const std::string& title) {
    return app.ok("create_task", {{"input", {{"title", title}}}})["id"].get<std::string>();
  }
  void tick() { day_plan_tick(app.app->context()); }
  std::map<std::string, std::string> environment(const ProgramRun& run) {
    return {run.environment.begin(), run.environment.end()};
  }

  HeadlessApp app;
  std::ostringstream warnings;
};

TEST_F(SessionHookTest, OffByDefault) {
  const std::string id = task("Write");
  app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", 60}}}});
  app.clock.advance(10'000);
  app.ok("stop_timer");
  tick();
  EXPECT_TRUE(app.os->program_starts().empty());
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(SessionHookTest, TheCommandGetsItsWordsAndTheSessionOnlyInItsEnvironment) {
  app.ok("update_settings",
         {{"input", {{"sessionEndCommand", "/usr/bin/hook --done 'two words' $HOME"}}}});
  // A title that would do harm in a shell string.
  const std::string title = "Report\"; rm -rf ~ $(id) `id` 'x'";
  const std::string id = task(title);
  app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", 60}}}});
  app.clock.advance(20'000);
  app.ok("stop_timer");
  EXPECT_TRUE(app.os->program_starts().empty());  // started by the loop, not the command
  tick();
  auto starts = app.os->program_starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].run.arguments,
            (std::vector<std::string>{"/usr/bin/hook", "--done", "two words", "$HOME"}));
  auto environment = this->environment(starts[0].run);
  EXPECT_EQ(environment["VYN_TASK_TITLE"], title);
  EXPECT_EQ(environment["VYN_TASK_ID"], id);
  EXPECT_EQ(environment["VYN_OUTCOME"], "stopped");
  EXPECT_EQ(environment["VYN_FOCUSED_SECONDS"], "20");

  // A session that runs to its end.
  app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", 60}}}});
  app.clock.advance(61'000);
  tick();  // ends the session
  tick();  // runs what its end handed over
  starts = app.os->program_starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(this->environment(starts[1].run)["VYN_OUTCOME"], "completed");
  EXPECT_EQ(this->environment(starts[1].run)["VYN_FOCUSED_SECONDS"], "60");
  EXPECT_TRUE(app.os->end_program(1, ok_status()));
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(SessionHookTest, AFailureIsOneWarningLine) {
  app.ok("update_settings", {{"input", {{"sessionEndCommand", "missing-hook"}}}});
  const std::string id = task("Write");
  app.os->fail_program_starts("No such file or directory");
  app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", 60}}}});
  app.clock.advance(5'000);
  app.ok("complete_timer");
  tick();
  EXPECT_EQ(warnings.str(),
            "[vyn Hook Warning] The session-end command missing-hook could not be started: No "
            "such file or directory\n");

  warnings.str("");
  app.os->fail_program_starts(std::nullopt);
  app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", 60}}}});
  app.clock.advance(5'000);
  app.ok("stop_timer");
  tick();
  ASSERT_TRUE(app.os->end_program(0, failure("exited with status 3")));
  EXPECT_EQ(warnings.str(),
            "[vyn Hook Warning] The session-end command missing-hook failed: exited with status "
            "3\n");
  EXPECT_EQ(app.ok("get_timer_state")["status"], "idle");
}

TEST(RunSessionEndCommandTest, WithoutAProgramRunnerItSaysSoOnce) {
  std::ostringstream warnings;
  run_session_end_command(nullptr, "hook", {}, warnings);
  EXPECT_EQ(warnings.str(), "[vyn Hook Warning] The session-end command cannot be run here\n");
  warnings.str("");
  run_session_end_command(nullptr, "  ", {}, warnings);
  EXPECT_EQ(warnings.str(), "");
}

}  // namespace
}  // namespace vyn
