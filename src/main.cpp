// vyn: the desktop application; `vyn --serve [--port N]` runs the core on the
// headless platform behind the browser host. The command line is read before
// anything opens a display or a socket.
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "cli/cli_verbs.h"
#include "common/os_files.h"
#include "host/browser_host.h"
#include "platform/clock.h"
#include "platform/linux/unix_command_socket.h"
#ifdef VYN_HAS_DESKTOP
#include "platform/gtk/desktop_app.h"
#endif

namespace {

// `vyn <verb>`: one or a few commands of the copy running on this user's
// data folder, started hidden in the tray when none runs.
int run_command_line(std::span<const std::string_view> args) {
  // The socket's path follows from the data folder, so the copy that answers is the one serving
  // that same folder.
  auto socket = vyn::command_socket_path(vyn::desktop_data_folder());
  if (!socket) {
    std::cerr << "vyn: the command line cannot reach the running copy: " << socket.error() << '\n';
    return vyn::cli::kFailed;
  }
  std::error_code error;
  // The overload with an error code does not throw. The error is looked at only when a copy has to
  // be started, so a command to a running copy does not depend on this link. The lambda below
  // holds both variables by reference, so they must be declared before the client and outlive it.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  vyn::UnixCommandClient client({.socket = *socket, .start_copy = [&]() -> vyn::Outcome<pid_t> {
                                   if (error)
                                     return vyn::failure("where is vyn? " +
                                                         vyn::os::error_text(error));
                                   return vyn::start_hidden_copy(program);
                                 }});
  vyn::SystemClock clock;
  vyn::cli::CliIo io{std::cout, std::cerr,
                     []() -> std::expected<std::string, std::string> {
                       std::string input;
                       char buffer[64 * 1024];
                       // The last, short block makes read() fail at the end of input, yet gcount()
                       // still counts its bytes. With 100 KiB of input, the first pass takes 64
                       // KiB, the second fails with 36 KiB, and the third gets 0 and ends the
                       // loop.
                       while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
                         input.append(buffer, static_cast<size_t>(std::cin.gcount()));
                         // Tested after each block, so an endless input is given up at most one
                         // block past the limit.
                         if (input.size() > vyn::cli::kMaxInputBytes) {
                           return std::unexpected(std::string("it is longer than 16 MiB"));
                         }
                       }
                       // The end of input sets the eof and fail bits as well; the bad bit alone
                       // tells a real read error.
                       if (std::cin.bad()) return std::unexpected(std::string("a read failed"));
                       return input;
                     },
                     [&clock] { return clock.now_ms(); }};
  return vyn::cli::run_verb(args, io, client);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Verbs are picked out before the options are parsed, so a verb's own arguments do not pass
  // through read_command_line.
  if (!args.empty() && vyn::cli::is_verb(args[0])) {
    // This has to come before the first input or output on the standard streams.
    std::ios::sync_with_stdio(false);
    return run_command_line(args);
  }
  auto options = vyn::read_command_line(args);
  if (!options) {
    std::cerr << "vyn: " << options.error() << '\n' << vyn::usage_text();
    return 2;
  }
  switch (options->mode) {
    case vyn::LaunchMode::Help:
      std::cout << vyn::usage_text();
      return 0;
    case vyn::LaunchMode::Version:
      std::cout << vyn::version_text() << '\n';
      return 0;
    case vyn::LaunchMode::Serve:
      // The browser host gets the raw arguments, not the options parsed here.
      return vyn::host::run_browser_host(argc, argv);
    case vyn::LaunchMode::Desktop:
      break;
  }
#ifdef VYN_HAS_DESKTOP
  return vyn::gtk::run_desktop(argv[0], options->main_window);
#else
  std::cerr << "vyn: built without the desktop front end; use `vyn --serve`\n";
  return 1;
#endif
}
