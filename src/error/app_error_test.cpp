/*
 * Checks the sentence and the JSON of each error kind against literal text, one table row for each
 * factory function of AppError.
 */
#include "error/app_error.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(AppErrorTest, DisplayAndJsonFormOfEveryVariant) {
  struct Case {
    AppError error;
    std::string display;
    std::string json;
  };
  // The table is kept by hand: a new kind needs its own row here, with a bare JSON string if it
  // carries no text and a one-key object if it does.
  const Case cases[] = {
      {AppError::task_not_found("t1"), "Task not found: t1", R"({"TaskNotFound":"t1"})"},
      {AppError::invalid_input("empty"), "Invalid input: empty", R"({"InvalidInput":"empty"})"},
      {AppError::timer_already_running(), "Timer already running", R"("TimerAlreadyRunning")"},
      {AppError::no_active_timer(), "No active timer to perform this action", R"("NoActiveTimer")"},
      {AppError::timer_not_running(), "Timer is not running", R"("TimerNotRunning")"},
      {AppError::timer_already_paused(), "Timer is already paused", R"("TimerAlreadyPaused")"},
      {AppError::storage("disk"), "Storage error: disk", R"({"StorageError":"disk"})"},
      {AppError::window("gone"), "Window error: gone", R"({"WindowError":"gone"})"},
      {AppError::internal("x"), "Internal error: x", R"({"Internal":"x"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.display(), c.display) << c.error.name();
    // dump() without arguments writes no spaces, so the expected texts have none either.
    EXPECT_EQ(c.error.to_json().dump(), c.json) << c.error.name();
  }
}

}  // namespace
}  // namespace vyn
