/*
 * Turns the command line into HostOptions, stopping at the first argument it cannot accept. The
 * loop offers an argument to option_value() for one option after another; that call splits off the
 * value and may move the loop's index on to it. The value then goes to its own number parser,
 * whose error text is returned unchanged.
 */
#include "host/host_options.h"

#include <charconv>

namespace vyn::host {
namespace {

std::expected<uint16_t, std::string> parse_port(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no minus sign for an unsigned type, so "-1" fails at once; "80x" stops short
  // of the end, and 65536 parses but is over the port limit.
  if (text.empty() || error != std::errc{} || stop != end || value > 65535) {
    return std::unexpected("invalid port: '" + std::string(text) + "' (expected 0 to 65535)");
  }
  return static_cast<uint16_t>(value);
}

std::expected<uint64_t, std::string> parse_instant(std::string_view text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // A number too large for 64 bits reports an error here instead of wrapping.
  if (text.empty() || error != std::errc{} || stop != end) {
    return std::unexpected("invalid clock start: '" + std::string(text) +
                           "' (expected milliseconds since 1970-01-01 UTC)");
  }
  return value;
}

// The value of option `name` at `args[index]`, given as "NAME VALUE" (moving
// `index` on) or "NAME=VALUE"; nullopt when the argument is another option.
std::optional<std::expected<std::string_view, std::string>> option_value(
    std::span<const std::string_view> args, size_t& index, std::string_view name) {
  const std::string_view argument = args[index];
  if (argument == name) {
    if (index + 1 >= args.size()) {
      return std::unexpected(std::string(name) + " needs a value");
    }
    return args[++index];
  }
  // The '=' must follow the name directly, so "--clock-startx=1" does not match --clock-start.
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    return argument.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

std::expected<HostOptions, std::string> parse_host_options(std::span<const std::string_view> args) {
  HostOptions options;
  // Port 0 is both the default and a valid value, so spotting a repeat needs its own flag.
  bool port_seen = false;
  for (size_t index = 0; index < args.size(); ++index) {
    if (args[index] == "--serve") continue;
    if (auto value = option_value(args, index, "--port")) {
      // The outer optional says whether the option matched, the inner expected whether it had a
      // value.
      if (!*value) return std::unexpected(value->error());
      if (port_seen) return std::unexpected("--port given twice");
      auto port = parse_port(**value);
      if (!port) return std::unexpected(port.error());
      options.port = *port;
      port_seen = true;
    } else if (auto value = option_value(args, index, "--clock-start")) {
      if (!*value) return std::unexpected(value->error());
      if (options.clock_start_ms) return std::unexpected("--clock-start given twice");
      auto instant = parse_instant(**value);
      if (!instant) return std::unexpected(instant.error());
      options.clock_start_ms = *instant;
    } else {
      return std::unexpected("unknown argument: '" + std::string(args[index]) + "'");
    }
  }
  return options;
}

}  // namespace vyn::host
