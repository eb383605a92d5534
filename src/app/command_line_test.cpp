/*
 * Runs the command-line reader over a table of argument lists, checking the mode and window choice
 * of accepted lists and the error text of refused ones, then spot-checks the version and usage
 * texts.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn {
namespace {

TEST(CommandLineTest, ReadsTheModeAndTheStartOfTheMainWindow) {
  using enum LaunchMode;
  struct Case {
    std::vector<std::string_view> args;
    std::optional<LaunchMode> mode;  // nullopt: refused
    MainWindowAtStart main_window = MainWindowAtStart::Shown;
  };
  const std::vector<Case> cases = {
      {{}, Desktop},
      {{"--hidden"}, Desktop, MainWindowAtStart::Hidden},
      {{"--version"}, Version},
      {{"--help"}, Help},
      {{"-h"}, Help},
      {{"--version", "--help"}, Help},
      {{"--serve"}, Serve},
      {{"--serve", "--port", "8080"}, Serve},  // the host reads its own options
      {{"--port", "8080"}, std::nullopt},
      {{"--verbose"}, std::nullopt},
      {{"-v"}, std::nullopt},
      {{"--hidden", "extra"}, std::nullopt},
      {{""}, std::nullopt},
  };
  for (const Case& test : cases) {
    std::string joined;
    // The quotes keep an empty argument visible in a failure message: the list {""} prints as ''.
    for (auto arg : test.args) joined += "'" + std::string(arg) + "' ";
    auto options = read_command_line(test.args);
    // An ASSERT, since the lines below dereference both optionals: a mismatch must end the test
    // before an empty one is read.
    ASSERT_EQ(options.has_value(), test.mode.has_value()) << joined;
    if (!options) {
      EXPECT_NE(options.error().find("unknown option"), std::string::npos) << joined;
      continue;
    }
    EXPECT_EQ(options->mode, *test.mode) << joined;
    EXPECT_EQ(options->main_window, test.main_window) << joined;
  }
  EXPECT_TRUE(version_text().starts_with("vyn "));
  // Fails in a build that does not define VYN_VERSION, where the fallback text would be used.
  EXPECT_NE(version_text(), "vyn unknown");
  EXPECT_NE(usage_text().find("--serve"), std::string_view::npos);
  EXPECT_NE(usage_text().find("--hidden"), std::string_view::npos);
}

}  // namespace
}  // namespace vyn
