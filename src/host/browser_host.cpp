#include "host/browser_host.h"

#include <iostream>

namespace vyn::host {

int run_browser_host(int, char**) {
  std::cerr << "vyn: the browser host is not built yet\n";
  return 1;
}

}  // namespace vyn::host
