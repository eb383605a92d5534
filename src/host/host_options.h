// The browser host's command line: `vyn --serve [--port N] [--clock-start
// MS]`. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyn::host {

struct HostOptions {
  uint16_t port = 0;  // 0: the system picks a free port
  // The instant (ms since the Unix epoch) the core's clock reads at start,
  // running at normal speed from there; the machine's clock when absent.
  // For tests that need a known day and hour.
  std::optional<uint64_t> clock_start_ms;
};

// Reads the arguments after the program name. Accepts "--serve", "--port N"
// or "--port=N" with N from 0 to 65535, and "--clock-start MS" or
// "--clock-start=MS" with MS a whole number of milliseconds, each option at
// most once; anything else is an error text naming the offending argument.
std::expected<HostOptions, std::string> parse_host_options(std::span<const std::string_view> args);

}  // namespace vyn::host
