/*
 * Checks with a table of desktop lists that the advice names the fitting step, mentions starting
 * vyn again and stays on one line.
 */
#include "platform/linux/tray_host_advice.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(TrayHostAdviceTest, NamesTheStepForEachDesktop) {
  // "ubuntu:GNOME" needs the match on a later entry; "XFCE" and the empty list both reach the
  // general step.
  const struct {
    const char* desktop;
    const char* step;
  } cases[] = {
      {"GNOME", "AppIndicator extension"}, {"ubuntu:GNOME", "AppIndicator extension"},
      {"KDE", "System Tray widget"},       {"sway", "tray_output *"},
      {"Hyprland", "\"tray\" module"},     {"XFCE", "a panel with a system tray"},
      {"", "a panel with a system tray"},
  };
  for (const auto& each : cases) {
    const std::string advice = tray_host_advice(each.desktop);
    EXPECT_NE(advice.find(each.step), std::string::npos) << each.desktop << ": " << advice;
    EXPECT_NE(advice.find("starting vyn again"), std::string::npos) << advice;
    EXPECT_EQ(advice.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace vyn
