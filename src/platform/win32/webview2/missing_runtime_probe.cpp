// What the desktop program does first on Windows, as a program of its own
// for the missing-runtime test: start the views' environment from the
// installed runtime, and when there is none say so and end with status 1.
#include <objbase.h>

#include <cstdio>

#include "platform/win32/webview2/interface_views.h"

int main() {
  using namespace vyn::win32::webview2;
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  InterfaceViews::Options options;
  options.post_to_main = [](InterfaceViews::Task) { return false; };
  options.run_in_background = [](InterfaceViews::Task) { return false; };
  auto views = InterfaceViews::create(std::move(options));
  int status = 0;
  if (!views) {
    status = report_start_failure(views.error(), [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
      std::fflush(stderr);
    });
  }
  views = {};
  ::CoUninitialize();
  return status;
}
