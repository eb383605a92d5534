/*
 * Checks the way from a session's desktop list to the advice shown for it. Set-ups are built with
 * fallback_setup() or by hand and passed to shortcut_advice(), so no desktop, portal or settings
 * daemon has to be running.
 */
#include "platform/linux/desktop_key_bindings.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Covers a known name on its own, after an unknown one and in another case, and lists with no
// known name, including the empty one.
TEST(DesktopKeyBindingsTest, KnowsTheDesktopFromTheSessionsList) {
  const struct {
    const char* current_desktop;
    LinuxDesktop desktop;
  } cases[] = {
      {"GNOME", LinuxDesktop::kGnome},         {"ubuntu:GNOME", LinuxDesktop::kGnome},
      {"gnome", LinuxDesktop::kGnome},         {"KDE", LinuxDesktop::kKde},
      {"sway", LinuxDesktop::kSway},           {"Hyprland", LinuxDesktop::kHyprland},
      {"X-Cinnamon", LinuxDesktop::kOther},    {"", LinuxDesktop::kOther},
      {"river:wlroots", LinuxDesktop::kOther},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(linux_desktop(each.current_desktop), each.desktop) << each.current_desktop;
  }
}

TEST(DesktopKeyBindingsTest, EachDesktopGetsItsOwnStep) {
  // Both commands are spelled out instead of built with action_command(), so a change to the
  // application id or an action name fails here.
  const std::string quick_note = "gapplication action com.vyn.productivity toggle-quick-note";
  const std::string panel = "gapplication action com.vyn.productivity toggle-clipboard-panel";

  const ShortcutSetup gnome = fallback_setup(LinuxDesktop::kGnome, GnomeShortcuts::kNotAdded);
  EXPECT_EQ(gnome.binding, KeyBinding::kDesktopSettings);
  EXPECT_FALSE(gnome.set_up);
  // The advice quotes the label of a choice in Settings, so the two texts have to change together.
  EXPECT_NE(shortcut_advice(gnome).find("\"Set up the keyboard shortcuts\""), std::string::npos)
      << shortcut_advice(gnome);
  EXPECT_EQ(shortcut_advice(fallback_setup(LinuxDesktop::kGnome, GnomeShortcuts::kAdded)), "")
      << "set up: nothing left to say";

  // GNOME without its settings daemon's schemas binds the commands by hand.
  const ShortcutSetup bare_gnome =
      fallback_setup(LinuxDesktop::kGnome, GnomeShortcuts::kUnavailable);
  EXPECT_EQ(bare_gnome.binding, KeyBinding::kConfigurationLines);
  // The bare commands, without any compositor's syntax around them.
  EXPECT_EQ(bare_gnome.lines, (std::vector<std::string>{quick_note, panel}));

  const ShortcutSetup sway = fallback_setup(LinuxDesktop::kSway, GnomeShortcuts::kNotAdded);
  EXPECT_EQ(sway.binding, KeyBinding::kConfigurationLines);
  EXPECT_EQ(sway.configuration_file, "~/.config/sway/config");
  EXPECT_EQ(sway.lines, (std::vector<std::string>{"bindsym Ctrl+Shift+space exec " + quick_note,
                                                  "bindsym Ctrl+Shift+v exec " + panel}));
  const std::string sway_advice = shortcut_advice(sway);
  EXPECT_NE(sway_advice.find("~/.config/sway/config"), std::string::npos) << sway_advice;
  // The backquotes are part of the check: they mark where the line to copy starts and ends.
  EXPECT_NE(sway_advice.find("`bindsym Ctrl+Shift+v exec " + panel + "`"), std::string::npos)
      << sway_advice;

  const ShortcutSetup hyprland = fallback_setup(LinuxDesktop::kHyprland, GnomeShortcuts::kNotAdded);
  EXPECT_EQ(hyprland.configuration_file, "~/.config/hypr/hyprland.conf");
  // Index 1 is the clipboard panel; shortcut_advice() counts on that order as well.
  EXPECT_EQ(hyprland.lines[1], "bind = CTRL SHIFT, V, exec, " + panel);

  // Neither desktop has a configuration file to name, so the advice has to pair the keys with the
  // command itself.
  for (const LinuxDesktop desktop : {LinuxDesktop::kKde, LinuxDesktop::kOther}) {
    const ShortcutSetup setup = fallback_setup(desktop, GnomeShortcuts::kNotAdded);
    EXPECT_EQ(setup.binding, KeyBinding::kConfigurationLines);
    EXPECT_EQ(setup.configuration_file, "");
    const std::string advice = shortcut_advice(setup);
    EXPECT_NE(advice.find("Ctrl+Shift+V to `" + panel + "`"), std::string::npos) << advice;
  }
  // GNOME gets kNotAdded because kAdded would give empty advice, which would pass the check below
  // without testing anything.
  for (const LinuxDesktop desktop : {LinuxDesktop::kGnome, LinuxDesktop::kKde, LinuxDesktop::kSway,
                                     LinuxDesktop::kHyprland, LinuxDesktop::kOther}) {
    const std::string advice = shortcut_advice(
        fallback_setup(desktop, desktop == LinuxDesktop::kGnome ? GnomeShortcuts::kNotAdded
                                                                : GnomeShortcuts::kUnavailable));
    EXPECT_EQ(advice.find('\n'), std::string::npos) << "one line: " << advice;
  }
}

// The same portal set-up is asked twice, with only set_up changed between, so that flag alone
// decides whether there is advice.
TEST(DesktopKeyBindingsTest, APortalLeftWaitingSaysSoAndABoundOneNothing) {
  ShortcutSetup portal{.desktop = "KDE Plasma", .binding = KeyBinding::kDesktopPortal};
  EXPECT_NE(shortcut_advice(portal).find("KDE Plasma has not bound"), std::string::npos);
  portal.set_up = true;
  EXPECT_EQ(shortcut_advice(portal), "");
  // A set-up nobody filled in must not produce a warning.
  EXPECT_EQ(shortcut_advice(ShortcutSetup{}), "");
}

}  // namespace
}  // namespace vyn
