// vyn: the desktop application; `vyn --serve [--port N]` runs the core on the
// headless platform behind the browser host. The command line is read before
// anything opens a display or a socket.
#include <iostream>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "host/browser_host.h"
#ifdef VYN_HAS_DESKTOP
#include "platform/gtk/desktop_app.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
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
