/*
 * Runs the shortcut commands by name through a headless app with a simulated platform. The tests
 * choose what the simulated desktop reports, or make it fail, and compare the JSON answers, so the
 * key names and error texts a window receives are pinned.
 */
#include "services/shortcut_setup/shortcut_setup_commands.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

using Kind = DispatchOutcome::Kind;

// No desktop is simulated here, so the answers come from the state the headless platform starts
// with.
TEST(ShortcutSetupCommandsTest, WhereTheSystemGivesTheKeysThereIsNothingToSetUp) {
  testing::HeadlessApp app;
  EXPECT_EQ(app.ok("get_shortcut_setup"), (Json{{"desktop", ""},
                                                {"binding", "takenBySystem"},
                                                {"setUp", false},
                                                {"configurationFile", nullptr},
                                                {"lines", Json::array()}}));
  // Uses invoke, which hands back the outcome with its kind, because this call is expected to
  // fail.
  const DispatchOutcome refused = app.invoke("add_desktop_shortcuts");
  EXPECT_EQ(refused.kind, Kind::Error);
  EXPECT_EQ(refused.value.tree(),
            (Json{{"StorageError",
                   "Failed to add the keyboard shortcuts: there is nothing to set "
                   "up on this desktop"}}));
}

TEST(ShortcutSetupCommandsTest, OnGnomeTheShortcutsAreAddedAndRemovedOnRequest) {
  testing::HeadlessApp app;
  app.os->simulate_desktop_shortcuts(
      {.desktop = "GNOME", .binding = KeyBinding::kDesktopSettings, .set_up = false});
  EXPECT_EQ(app.ok("get_shortcut_setup")["binding"], "desktopSettings");
  EXPECT_EQ(app.ok("add_desktop_shortcuts")["setUp"], true);
  EXPECT_EQ(app.ok("get_shortcut_setup")["setUp"], true);
  EXPECT_EQ(app.ok("remove_desktop_shortcuts")["setUp"], false);

  // From here on the simulated desktop answers with this error. Its text must arrive unchanged
  // behind the prefix of the command that met it.
  app.os->fail_desktop_shortcuts("dconf: Permission denied");
  EXPECT_EQ(app.invoke("add_desktop_shortcuts").value.tree(),
            (Json{{"StorageError",
                   "Failed to add the keyboard shortcuts: dconf: Permission "
                   "denied"}}));
  EXPECT_EQ(app.invoke("get_shortcut_setup").value.tree(),
            (Json{{"StorageError",
                   "Failed to read the keyboard shortcuts: dconf: Permission "
                   "denied"}}));
  // Ends the simulated failure. The shortcuts were removed before it began, so "setUp" must still
  // be false after the refused attempt to add them.
  app.os->fail_desktop_shortcuts(std::nullopt);
  EXPECT_EQ(app.ok("get_shortcut_setup")["setUp"], false) << "the failed call changed nothing";
  // The commands emit no event, so a window learns the new state from the answer alone.
  EXPECT_TRUE(app.os->events().empty());
}

TEST(ShortcutSetupCommandsTest, LinesToCopyAreAnsweredAsTheDesktopGivesThem) {
  testing::HeadlessApp app;
  app.os->simulate_desktop_shortcuts({.desktop = "sway",
                                      .binding = KeyBinding::kConfigurationLines,
                                      .configuration_file = "~/.config/sway/config",
                                      .lines = {"first line", "second line"}});
  // "lines" is compared as an array: a braced list of plain strings does not turn into an object,
  // as a list of key and value pairs does.
  EXPECT_EQ(app.ok("get_shortcut_setup"), (Json{{"desktop", "sway"},
                                                {"binding", "configurationLines"},
                                                {"setUp", false},
                                                {"configurationFile", "~/.config/sway/config"},
                                                {"lines", {"first line", "second line"}}}));
  EXPECT_EQ(app.invoke("remove_desktop_shortcuts").kind, Kind::Error);
}

}  // namespace
}  // namespace vyn
