// The day plan on the Windows tray under Wine: a reminder's balloon whose
// click brings the app forward through the core, and the session's items in
// the icon's menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/day_plan_tick.h"
#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "platform/win32/notify_icon_tray.h"
#include "platform/win32/top_level_windows.h"
#include "services/reminder_service/reminder_schedule.h"
#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

// The notification area's messages are played by hand: SendMessageW runs on_callback before it
// returns, so each answer can be checked at once without pumping the loop. The event sits in the
// low word of lparam, and the 1 in the high word is the icon's id. The balloon events take the
// same path whether or not version 4 was accepted.
TEST(NotifyIconAnswers, ABalloonClickIsItsAnswerOnceAndATimedOutOneHasNone) {
  Loop loop;
  NotifyIconTray tray(*loop.window, loop.main, ::LoadIconW(nullptr, IDI_APPLICATION));
  TraySpec spec;
  spec.items = {{"toggle_main", "Show / Hide vyn"}, {"quit", "Quit vyn"}};
  ASSERT_TRUE(tray.install(spec).has_value());
  const HWND hwnd = loop.window->hwnd();
  std::vector<std::string> answers;
  const Notice notice{"Starting now: Write", "14:30 · 45 min", {{"start_focus", "Start focus"}}};
  ASSERT_TRUE(
      tray.notify_with_actions(notice, [&](std::string_view key) { answers.emplace_back(key); })
          .has_value());
  ::SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  ::SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  // The first click moves the stored answer out before calling it, so the second click finds none
  // and the list stays at one key.
  EXPECT_EQ(answers, std::vector<std::string>{std::string(kNoticeClicked)});

  // The same notice again, but the timeout comes first and clears the stored answer, so the click
  // after it adds nothing.
  ASSERT_TRUE(
      tray.notify_with_actions(notice, [&](std::string_view key) { answers.emplace_back(key); })
          .has_value());
  ::SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(NIN_BALLOONTIMEOUT, 1));
  ::SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  // A plain notice (a session's end) replaces a reminder's and takes no answer.
  ASSERT_TRUE(
      tray.notify_with_actions(notice, [&](std::string_view key) { answers.emplace_back(key); })
          .has_value());
  // notify passes nullptr as its answer, which overwrites the handler stored by the third
  // notice_with_actions call just above.
  ASSERT_TRUE(tray.notify("Focus Session Completed", "Great job!").has_value());
  ::SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  // The single entry is still the one from the first balloon.
  EXPECT_EQ(answers.size(), 1u);
}

// The core on the real tray and windows, the rest headless.
class DayPlanTrayTest : public ::testing::Test {
 protected:
  // The order matters: Platform is built from *windows, so the windows come first, and the folder
  // and the clock are set before Application::start can read them. The one icon object fills two
  // places because it is both the tray and the notifier.
  void SetUp() override {
    auto made = TopLevelWindows::create(loop.main, {});
    ASSERT_TRUE(made.has_value()) << made.error();
    windows = std::move(*made);
    platform = std::make_unique<Platform>(
        Platform{*windows, headless, icon, headless, headless, icon, headless, clock, headless});
    headless.set_application_data_folder(folder);
    // 14:30 on 2027-01-05 wherever the test runs.
    clock.set(*reminders::local_moment({2027, 1, 5}, 14 * 60 + 30));
    // With the loops set to Manual, the tests run the day plan themselves through tick().
    auto started = Application::start(*platform, errors, BackgroundLoops::Manual);
    ASSERT_TRUE(started.has_value()) << errors.str();
    application = std::move(*started);
  }
  // The application goes before its folder, since Windows does not normally delete files that are
  // still open. The error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    application.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Json command(std::string_view name, const Json& args = Json::object()) {
    return application->dispatcher().dispatch(name, args).value.tree();
  }
  void tick() { (void)day_plan_tick(application->context()); }
  std::vector<std::string> menu_labels() {
    std::vector<std::string> labels;
    // open_menu posts this observer before TrackPopupMenuEx blocks, so it runs inside the menu's
    // own loop, and EndMenu there is what lets that call return. It refers to the local labels, so
    // each call of menu_labels sets a new observer.
    icon.set_menu_opened_observer([&](HMENU menu) {
      labels = item_labels(menu);
      ::EndMenu();
    });
    ::PostMessageW(loop.window->hwnd(), kTrayMessage, MAKEWPARAM(10, 10),
                   MAKELPARAM(WM_CONTEXTMENU, 1));
    EXPECT_TRUE(pump_until([&] { return !labels.empty(); }));
    return labels;
  }

  // Members are destroyed in reverse order, so loop must stay first: the icon's destructor still
  // uses the loop's window.
  Loop loop;
  std::unique_ptr<TopLevelWindows> windows;
  NotifyIconTray icon{*loop.window, loop.main, ::LoadIconW(nullptr, IDI_APPLICATION)};
  ManualClock clock;
  HeadlessPlatform headless{clock};
  std::unique_ptr<Platform> platform;
  // The process id keeps test processes running at the same time out of each other's data.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("vyn-day-plan-tray-" + std::to_string(::GetCurrentProcessId()));
  std::ostringstream errors;
  std::unique_ptr<Application> application;
};

TEST_F(DayPlanTrayTest, AClickOnTheRemindersBalloonBringsTheAppForward) {
  // The task's date and time are the very moment SetUp gave the clock, so its reminder is due at
  // the first tick.
  command(
      "create_task",
      {{"input",
        {{"title", "Write report"}, {"scheduledTime", "14:30"}, {"scheduledDate", "2027-01-05"}}}});
  command("hide_main_window");
  const HWND main = windows->window(window_label::kMain);
  ASSERT_TRUE(pump_until([&] { return !::IsWindowVisible(main); }));
  tick();  // the balloon goes out
  ::SendMessageW(loop.window->hwnd(), kTrayMessage, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  tick();  // the answer is taken
  EXPECT_TRUE(pump_until([&] { return ::IsWindowVisible(main) != FALSE; }));
}

TEST_F(DayPlanTrayTest, TheMenuHasTheSessionsItemsWhileOneRuns) {
  const std::vector<std::string> fixed = {"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                          "Show / Hide Mini Timer", "Quit vyn"};
  EXPECT_EQ(menu_labels(), fixed);
  const Json task = command("create_task", {{"input", {{"title", "Write"}}}});
  command("start_timer", {{"input", {{"taskId", task["id"]}, {"duration", 1500}}}});
  tick();
  // build_menu puts the session's items before the last fixed one: Pause takes index 3, Stop 4,
  // and Quit moves from 3 to 5. Command 100 + 3 = 103 therefore means Pause here, but Quit in the
  // fixed menu.
  EXPECT_EQ(menu_labels(),
            (std::vector<std::string>{"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                      "Show / Hide Mini Timer", "Pause", "Stop", "Quit vyn"}));
  // "Pause" is the fourth item: chosen, it pauses the session through the loop.
  ::SendMessageW(loop.window->hwnd(), WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + 3, 0), 0);
  tick();
  EXPECT_EQ(command("get_timer_state")["status"], "paused");
  tick();
  // The changed session items made show_status build the menu again, with the new label at the
  // same index.
  EXPECT_EQ(menu_labels()[3], "Resume");
  command("stop_timer");
  tick();
  EXPECT_EQ(menu_labels(), fixed);
}

}  // namespace
}  // namespace vyn::win32
