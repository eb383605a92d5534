/*
 * Turns the program's arguments into LaunchOptions and supplies the help and version texts.
 * Reading takes two passes: the first looks only for --serve, the second reads the desktop
 * application's options and stops at the first unknown one.
 */
#include "app/command_line.h"

#include "cli/cli_verbs.h"

#ifndef VYN_VERSION
// Keeps version_text() working in a build that defines no version; it then gives "vyn unknown".
#define VYN_VERSION "unknown"
#endif

namespace vyn {

std::expected<LaunchOptions, std::string> read_command_line(
    std::span<const std::string_view> args) {
  LaunchOptions options;
  // The browser host reads the rest of its own command line.
  for (std::string_view argument : args) {
    // Wins at any position and over unknown options: "--port 80 --serve" is accepted, while
    // "--port 80" alone fails in the second pass.
    if (argument == "--serve") return LaunchOptions{LaunchMode::Serve, MainWindowAtStart::Shown};
  }
  for (std::string_view argument : args) {
    if (argument == "--help" || argument == "-h") {
      options.mode = LaunchMode::Help;
    } else if (argument == "--version") {
      // Help outranks Version in either order.
      if (options.mode != LaunchMode::Help) options.mode = LaunchMode::Version;
    } else if (argument == "--hidden") {
      options.main_window = MainWindowAtStart::Hidden;
    } else {
      return std::unexpected("unknown option '" + std::string(argument) + "'");
    }
  }
  return options;
}

std::string_view usage_text() {
  // Static because the returned view must point at text that outlives the call.
  static const std::string text =
      "usage: vyn [--hidden]         start the desktop application in the tray\n"
      "                              (--hidden: without showing the main window)\n"
      "       vyn --serve [--port N] serve the interface to a browser on 127.0.0.1\n"
      "       vyn --version          print the version\n"
      "       vyn --help             print this help\n"
      "\n"
      "Verbs for the running copy (started hidden in the tray when none runs):\n" +
      cli::verbs_usage() +
      "\n"
      "LENGTH: 45m, 1h30m, 90s or minutes; DAY: 2027-01-05, today or tomorrow;\n"
      "ID: a task's id or its first characters, as task list shows them.\n"
      "Exit status: 0 done, 1 the command failed (the error on standard error), 2 usage.\n";
  return text;
}

std::string version_text() { return std::string("vyn ") + VYN_VERSION; }

}  // namespace vyn
