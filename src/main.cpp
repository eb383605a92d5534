// vyn: the desktop application; `vyn --serve [--port N]` runs the core on the
// headless platform behind the browser host.
#include <iostream>
#include <string_view>

#include "host/browser_host.h"
#ifdef VYN_HAS_DESKTOP
#include "platform/gtk/desktop_app.h"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--help" || argument == "-h") {
      std::cout << "usage: vyn            start the desktop application\n"
                   "       vyn --serve [--port N]\n"
                   "                      serve the interface to a browser on 127.0.0.1\n";
      return 0;
    }
    if (argument == "--serve") return vyn::host::run_browser_host(argc, argv);
  }
#ifdef VYN_HAS_DESKTOP
  return vyn::gtk::run_desktop(argc, argv);
#else
  std::cerr << "vyn: built without the desktop front end; use `vyn --serve`\n";
  return 1;
#endif
}
