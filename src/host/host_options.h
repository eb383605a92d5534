// The browser host's command line: `vyn --serve [--port N]`. Pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vyn::host {

struct HostOptions {
  uint16_t port = 0;  // 0: the system picks a free port
};

// Reads the arguments after the program name. Accepts "--serve" (once),
// "--port N" and "--port=N" with N from 0 to 65535; anything else is an error
// text naming the offending argument.
std::expected<HostOptions, std::string> parse_host_options(std::span<const std::string_view> args);

}  // namespace vyn::host
