// What `vyn` was asked to do by its command line, read before anything opens
// a display or a socket. Pure functions; thread-safe.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vyn {

enum class LaunchMode {
  Desktop,  // the tray application (the default)
  Serve,    // `--serve`: the browser host; its own options are read by it
  Help,     // `--help`, `-h`
  Version,  // `--version`
};

// Whether the desktop application shows its main window at start; `--hidden`
// starts it in the tray only, as a session's autostart entry does.
enum class MainWindowAtStart { Shown, Hidden };

struct LaunchOptions {
  LaunchMode mode = LaunchMode::Desktop;
  MainWindowAtStart main_window = MainWindowAtStart::Shown;
};

// Reads the arguments after the program name. Fails with a text naming the
// argument that is not an option of vyn.
std::expected<LaunchOptions, std::string> read_command_line(std::span<const std::string_view> args);

// The usage lines, ending with a line feed.
std::string_view usage_text();

// "vyn 0.1.0".
std::string version_text();

}  // namespace vyn
