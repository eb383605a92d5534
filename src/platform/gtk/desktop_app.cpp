#include "platform/gtk/desktop_app.h"

#include <iostream>

namespace vyn::gtk {

int run_desktop(int, char**) {
  std::cerr << "vyn: the desktop front end is not built yet; try `vyn --serve`\n";
  return 1;
}

}  // namespace vyn::gtk
