/*
 * Runs the window commands through a headless app and checks their answers, the order of the
 * requests they make and the state the windows end in. Refusals are planted with fail, which names
 * a window (or "*"), an operation and the shell's text, and they stay until clear_failures. Steps
 * within a test build on each other: a window left hidden, moved or maximised by one command is
 * the starting point of the next.
 */
#include "window_commands/window_commands.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

using Request = HeadlessPlatform::Request;

class WindowCommandsTest : public ::testing::Test {
 protected:
  // The requests made by one command.
  std::vector<Request> requests_of(std::string_view command, const Json& args = Json::object()) {
    // Without this the list would also hold the requests of earlier commands and of the test's own
    // set-up.
    app.os->clear_requests();
    // The answer is dropped here; use ok or err when it matters.
    app.invoke(command, args);
    return app.os->requests();
  }
  // Keeps the operation names in the order they were made, so comparing the list checks order and
  // completeness together.
  std::vector<std::string> ops_of(std::string_view command, const Json& args = Json::object()) {
    std::vector<std::string> ops;
    for (const Request& request : requests_of(command, args)) ops.push_back(request.op);
    return ops;
  }
  // The label must name an existing window, since the result is dereferenced unchecked.
  HeadlessPlatform::WindowState window(std::string_view label) { return *app.os->window(label); }
  // Counts over the whole event log, so expected numbers grow from step to step; a matching name
  // adds 1 and any other 0.
  size_t events_named(const std::string& name) {
    size_t count = 0;
    for (const auto& event : app.os->events()) count += event.name == name;
    return count;
  }

  testing::HeadlessApp app;
};

TEST_F(WindowCommandsTest, MainWindowCommandsDriveTheMainWindow) {
  EXPECT_EQ(app.ok("hide_main_window"), nullptr);
  EXPECT_FALSE(window("main").visible);
  EXPECT_EQ(app.ok("minimize_window"), nullptr);
  EXPECT_TRUE(window("main").minimized);
  // The window is hidden and minimised by now, so both the show and the unminimise have something
  // to undo.
  EXPECT_EQ(ops_of("show_main_window"), (std::vector<std::string>{"show", "unminimize", "focus"}));
  EXPECT_TRUE(window("main").visible);
  EXPECT_FALSE(window("main").minimized);
  EXPECT_TRUE(window("main").focused);

  EXPECT_EQ(app.ok("is_window_maximized"), false);
  EXPECT_EQ(app.ok("toggle_maximize_window"), true);
  EXPECT_EQ(app.ok("is_window_maximized"), true);
  EXPECT_EQ(app.ok("toggle_maximize_window"), false);
  EXPECT_FALSE(window("main").maximized);
}

TEST_F(WindowCommandsTest, AfterCloseEveryMainWindowCommandAnswersNotFound) {
  EXPECT_EQ(app.ok("close_window"), nullptr);
  // Only closing leads here: a hidden main window still exists and would answer normally.
  const Json missing = AppError::window("Main window not found").to_json();
  for (const char* command : {"show_main_window", "hide_main_window", "minimize_window",
                              "toggle_maximize_window", "close_window"}) {
    EXPECT_EQ(app.err(command), missing) << command;
  }
  // The question is the exception: for a missing window it answers false instead of an error.
  EXPECT_EQ(app.ok("is_window_maximized"), false);
  // The other windows live on.
  EXPECT_EQ(app.ok("toggle_quick_note_window"), true);
}

TEST_F(WindowCommandsTest, RefusedMainRequestsBecomeWindowErrors) {
  struct Case {
    const char* command;
    const char* op;
    const char* message;
  };
  // The toggle rows name the "on" operation because these windows start hidden or not maximised.
  // The refused close leaves the main window in place for the checks after the loop.
  const Case cases[] = {
      {"show_main_window", "show", "Failed to show main window: nope"},
      {"hide_main_window", "hide", "Failed to hide main window: nope"},
      {"minimize_window", "minimize", "Failed to minimize main window: nope"},
      {"toggle_maximize_window", "maximize", "Failed to maximize: nope"},
      {"close_window", "close", "Failed to close window: nope"},
      {"open_floating_window", "show", "Failed to show floating window: nope"},
      {"toggle_floating_window", "show", "Failed to show floating window: nope"},
      {"open_quick_note_window", "show", "Failed to show quick note window: nope"},
      {"toggle_quick_note_window", "show", "Failed to show quick note window: nope"},
  };
  for (const Case& c : cases) {
    // "*" refuses the operation for whichever window the command works on, so a row needs no
    // window label.
    app.os->fail("*", c.op, "nope");
    EXPECT_EQ(app.err(c.command), AppError::window(c.message).to_json()) << c.command;
    // Failures pile up otherwise, and a refusal planted for one row would still be in force in the
    // next.
    app.os->clear_failures();
  }
  // A failed "already maximised?" question counts as "not maximised".
  app.os->fail("main", "is_maximized", "nope");
  // This really maximises the window, which the unmaximise check at the end of the test needs as
  // its starting state.
  EXPECT_EQ(app.ok("toggle_maximize_window"), true);
  // The window is maximised by now, but the question is still being refused, so the answer falls
  // back to false.
  EXPECT_EQ(app.ok("is_window_maximized"), false);
  app.os->clear_failures();
  // With the question answered again, the toggle sees a maximised window and takes the restoring
  // branch.
  app.os->fail("main", "unmaximize", "nope");
  EXPECT_EQ(app.err("toggle_maximize_window"),
            AppError::window("Failed to unmaximize: nope").to_json());
}

TEST_F(WindowCommandsTest, SideRequestsNeverFailACommand) {
  for (const char* op :
       {"focus", "unminimize", "set_always_on_top", "set_size", "set_position", "center"}) {
    // All of these stay refused together for the rest of the test, so each command meets several
    // refusals in one run.
    app.os->fail("*", op, "nope");
  }
  EXPECT_EQ(app.ok("show_main_window"), nullptr);
  EXPECT_EQ(app.ok("open_floating_window"), nullptr);
  EXPECT_EQ(app.ok("open_quick_note_window"), nullptr);
  EXPECT_EQ(app.ok("open_clipboard_panel"), nullptr);
  // Show is not among the refused operations, so the windows must be visible although everything
  // around it failed.
  EXPECT_TRUE(window("floating_timer").visible);
  EXPECT_TRUE(window("clipboard_panel").visible);
}

TEST_F(WindowCommandsTest, FloatingTimerOpensSizedAtItsStoredPosition) {
  // A wrong size to start from, so that the 44 by 20 below proves the open command resets it.
  ASSERT_TRUE(app.os->set_size("floating_timer", {300, 300}).has_value());
  // Null means nothing is stored yet, which is why the next list has no set_position.
  EXPECT_EQ(app.ok("get_floating_window_position"), nullptr);
  EXPECT_EQ(ops_of("open_floating_window"),
            (std::vector<std::string>{"set_size", "show", "set_always_on_top", "focus"}));
  EXPECT_EQ(window("floating_timer").size, (LogicalSize{44, 20}));

  EXPECT_EQ(ops_of("close_floating_window"), (std::vector<std::string>{"hide"}));
  EXPECT_EQ(app.ok("set_floating_window_position", {{"x", -1200}, {"y", 40}}), nullptr);
  EXPECT_FALSE(window("floating_timer").visible);  // moved while hidden, not shown
  EXPECT_EQ(window("floating_timer").position, (PhysicalPosition{-1200, 40}));
  EXPECT_EQ(app.ok("get_floating_window_position").dump(), R"({"x":-1200,"y":40})");

  // Moves the window behind the commands' back: the stored position stays -1200, 40, and the next
  // open must put the window back there.
  ASSERT_TRUE(app.os->set_position("floating_timer", {5, 5}).has_value());  // the user dragged it
  EXPECT_EQ(
      ops_of("open_floating_window"),
      (std::vector<std::string>{"set_size", "set_position", "show", "set_always_on_top", "focus"}));
  EXPECT_EQ(window("floating_timer").position, (PhysicalPosition{-1200, 40}));
  EXPECT_TRUE(window("floating_timer").always_on_top);
}

TEST_F(WindowCommandsTest, FloatingToggleAnswersShownThenHidden) {
  EXPECT_EQ(app.ok("set_floating_window_position", {{"x", 10}, {"y", 20}}), nullptr);
  // The position comes before the size here, the reverse of the open command; the leading
  // is_visible is the toggle choosing its branch.
  EXPECT_EQ(ops_of("toggle_floating_window"),
            (std::vector<std::string>{"is_visible", "set_position", "set_size", "show",
                                      "set_always_on_top", "focus"}));
  EXPECT_TRUE(window("floating_timer").visible);
  EXPECT_EQ(app.ok("toggle_floating_window"), false);
  EXPECT_FALSE(window("floating_timer").visible);
  // A visibility question that fails counts as hidden, so the toggle shows.
  app.os->fail("floating_timer", "is_visible", "nope");
  EXPECT_EQ(app.ok("toggle_floating_window"), true);
}

TEST_F(WindowCommandsTest, FloatingPositionSurvivesARestartAndKeepsLastSaved) {
  // Another writer's lastSaved must survive the position's cycle.
  ASSERT_TRUE(app.app->state().store->update([](StorageData& data) { data.last_saved = 77; }));
  EXPECT_EQ(app.ok("set_floating_window_position", {{"x", -1200}, {"y", 40}}), nullptr);
  // Storing the position must change only its own field and leave the rest of the data as it was.
  EXPECT_EQ(app.app->state().store->load()->last_saved, 77u);
  // The position in memory does not outlast this, so the answers below must come from the store.
  app.restart();
  EXPECT_EQ(app.ok("get_floating_window_position").dump(), R"({"x":-1200,"y":40})");
  EXPECT_EQ(app.ok("open_floating_window"), nullptr);
  EXPECT_EQ(window("floating_timer").position, (PhysicalPosition{-1200, 40}));
}

TEST_F(WindowCommandsTest, QuickNoteAnnouncesEveryShowByCommand) {
  EXPECT_EQ(ops_of("open_quick_note_window"),
            (std::vector<std::string>{"show", "set_always_on_top", "focus"}));
  EXPECT_EQ(app.ok("open_quick_note_window"), nullptr);  // already visible: shown again
  // Two opens give two events, although the window was already visible at the second one.
  EXPECT_EQ(events_named("quick_note:opened"), 2u);
  EXPECT_EQ(app.os->events().back().payload, nullptr);
  EXPECT_EQ(app.ok("toggle_quick_note_window"), false);
  EXPECT_EQ(app.ok("toggle_quick_note_window"), true);
  // Hiding through the toggle added no event and showing added one: 2 + 0 + 1 = 3.
  EXPECT_EQ(events_named("quick_note:opened"), 3u);
  EXPECT_EQ(app.ok("close_quick_note_window"), nullptr);
  EXPECT_FALSE(window("quick_note").visible);
}

TEST_F(WindowCommandsTest, ClipboardPanelIsRecentredOnEveryShowAndNeverFails) {
  // Moved into the corner first, so that the position checked below can only come from the
  // centring.
  ASSERT_TRUE(app.os->set_position("clipboard_panel", {0, 0}).has_value());
  EXPECT_EQ(ops_of("toggle_clipboard_panel"),
            (std::vector<std::string>{"is_visible", "center", "show", "focus"}));
  // Works out to 710, 330: half of what the panel leaves free in each direction.
  EXPECT_EQ(window("clipboard_panel").position,
            (PhysicalPosition{(1920 - 500) / 2, (1080 - 420) / 2}));
  EXPECT_TRUE(window("clipboard_panel").always_on_top);  // from its definition
  EXPECT_EQ(app.ok("toggle_clipboard_panel"), nullptr);
  EXPECT_FALSE(window("clipboard_panel").visible);
  // The toggle above hid the panel, so this open needs the refused show, and still answers null.
  app.os->fail("clipboard_panel", "show", "nope");
  EXPECT_EQ(app.ok("open_clipboard_panel"), nullptr);
  EXPECT_EQ(app.ok("close_clipboard_panel"), nullptr);
}

TEST_F(WindowCommandsTest, MissingSecondaryWindowsAnswerTheirMessages) {
  for (const char* label : {"floating_timer", "quick_note", "clipboard_panel"}) {
    // Closing removes the windows altogether; hiding them would leave them to be found.
    ASSERT_TRUE(app.os->close(label));
  }
  const Json floating = AppError::window("Floating timer window not found").to_json();
  const Json quick = AppError::window("Quick note window not found").to_json();
  EXPECT_EQ(app.err("open_floating_window"), floating);
  EXPECT_EQ(app.err("close_floating_window"), floating);
  EXPECT_EQ(app.err("toggle_floating_window"), floating);
  EXPECT_EQ(app.err("open_quick_note_window"), quick);
  EXPECT_EQ(app.err("close_quick_note_window"), quick);
  EXPECT_EQ(app.err("toggle_quick_note_window"), quick);
  // The panel's commands treat a missing window as nothing to do, where the other two windows
  // answer an error.
  EXPECT_EQ(app.ok("open_clipboard_panel"), nullptr);
  EXPECT_EQ(app.ok("toggle_clipboard_panel"), nullptr);
  // The position is still stored even with no window to move.
  EXPECT_EQ(app.ok("set_floating_window_position", {{"x", 1}, {"y", 1}}), nullptr);
}

}  // namespace
}  // namespace vyn
