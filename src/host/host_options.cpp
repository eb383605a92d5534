/*
 * Turns the host's arguments into options in one left-to-right pass, stopping at the first error.
 * Both spellings of the port end in the same range check.
 */
#include "host/host_options.h"

#include <charconv>

namespace vyn::host {
namespace {

std::expected<uint16_t, std::string> parse_port(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // `from_chars` stops at the first non-digit, so "80x" fails on `stop != end`; "-1" fails because
  // `value` is unsigned, and "70000" parses but exceeds 65535.
  if (text.empty() || error != std::errc{} || stop != end || value > 65535) {
    return std::unexpected("invalid port: '" + std::string(text) + "' (expected 0 to 65535)");
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

std::expected<HostOptions, std::string> parse_host_options(std::span<const std::string_view> args) {
  HostOptions options;
  bool port_seen = false;
  for (size_t index = 0; index < args.size(); ++index) {
    const std::string_view argument = args[index];
    if (argument == "--serve") continue;
    std::string_view value;
    if (argument == "--port") {
      if (index + 1 >= args.size()) return std::unexpected("--port needs a number");
      // Takes the next argument whatever it looks like, so "--port --serve" is reported as the
      // invalid port '--serve'.
      value = args[++index];
    } else if (argument.starts_with("--port=")) {
      value = argument.substr(7);
    } else {
      return std::unexpected("unknown argument: '" + std::string(argument) + "'");
    }
    if (port_seen) return std::unexpected("--port given twice");
    auto port = parse_port(value);
    if (!port) return std::unexpected(port.error());
    options.port = *port;
    port_seen = true;
  }
  return options;
}

}  // namespace vyn::host
