/*
 * Runs parse_host_options() over tables of command lines, one table per option, and checks which
 * are accepted and what value comes out. A row's arguments are joined into a label, so a failure
 * shows the command line it came from. The last part pins the wording of one refusal.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vyn::host {
namespace {

TEST(HostOptions, ReadsThePort) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<uint16_t> port;  // nullopt: refused
  };
  // Both spellings appear, with 65535 and 65536 on either side of the port limit, and --serve
  // before or after the option.
  const std::vector<Case> cases = {
      {{"--serve"}, 0},
      {{"--serve", "--port", "8123"}, 8123},
      {{"--port=0", "--serve"}, 0},
      {{"--serve", "--port", "65535"}, 65535},
      {{"--serve", "--port", "65536"}, std::nullopt},
      {{"--serve", "--port", "-1"}, std::nullopt},
      {{"--serve", "--port", "80x"}, std::nullopt},
      {{"--serve", "--port", ""}, std::nullopt},
      {{"--serve", "--port"}, std::nullopt},
      {{"--serve", "--port", "1", "--port", "2"}, std::nullopt},
      {{"--serve", "--host", "0.0.0.0"}, std::nullopt},
  };
  for (const Case& test : cases) {
    auto options = parse_host_options(test.args);
    std::string joined;
    for (auto arg : test.args) joined += std::string(arg) + " ";
    // Stops the test on a mismatch, so *test.port below is read only when the row has a port.
    ASSERT_EQ(options.has_value(), test.port.has_value()) << joined;
    if (options) {
      EXPECT_EQ(options->port, *test.port) << joined;
    }
  }
}

TEST(HostOptions, ReadsTheClockStart) {
  struct Case {
    std::vector<std::string_view> args;
    bool accepted;
    std::optional<uint64_t> clock_start_ms;
  };
  // The largest 64-bit number is accepted and the next one refused, not wrapped to 0.
  const std::vector<Case> cases = {
      {{"--serve"}, true, std::nullopt},
      {{"--serve", "--clock-start", "1798790340000"}, true, 1'798'790'340'000},
      {{"--clock-start=0", "--serve", "--port", "8123"}, true, 0},
      {{"--serve", "--clock-start=18446744073709551615"}, true, 18'446'744'073'709'551'615u},
      {{"--serve", "--clock-start=18446744073709551616"}, false, std::nullopt},
      {{"--serve", "--clock-start", "-1"}, false, std::nullopt},
      {{"--serve", "--clock-start", "2026-12-31"}, false, std::nullopt},
      {{"--serve", "--clock-start", ""}, false, std::nullopt},
      {{"--serve", "--clock-start"}, false, std::nullopt},
      {{"--serve", "--clock-start=1", "--clock-start=2"}, false, std::nullopt},
      {{"--serve", "--clock-startx=1"}, false, std::nullopt},
  };
  for (const Case& test : cases) {
    auto options = parse_host_options(test.args);
    std::string joined;
    for (auto arg : test.args) joined += std::string(arg) + " ";
    ASSERT_EQ(options.has_value(), test.accepted) << joined;
    if (options) {
      // Compares two optionals, so an absent clock start stays distinct from an explicit 0.
      EXPECT_EQ(options->clock_start_ms, test.clock_start_ms) << joined;
    }
  }
  // The temporary vector lives until the call is done; the error is a string of its own and
  // outlasts it.
  auto refused =
      parse_host_options(std::vector<std::string_view>{"--serve", "--clock-start", "soon"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "invalid clock start: 'soon' (expected milliseconds since 1970-01-01 UTC)");
}

}  // namespace
}  // namespace vyn::host
