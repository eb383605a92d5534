// vyn.exe: the Windows desktop application (a GUI program: no console window
// of its own). `vyn --help` and `vyn --version` answer on the console of the
// program that started it.
#include <windows.h>
// (windows.h first: shellapi.h needs its types.)
#include <shellapi.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/win32/desktop_app.h"
#include "platform/win32/warning_log.h"
#include "platform/win32/wide_text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The arguments as UTF-8, whatever the system's code page.
  int count = 0;
  wchar_t** wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int index = 1; index < count; ++index) {
    arguments.push_back(vyn::win32::narrow(wide_arguments[index]));
  }
  ::LocalFree(wide_arguments);
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  auto options = vyn::read_command_line(views);
  if (!options) {
    vyn::win32::attach_parent_console();
    std::cerr << "vyn: " << options.error() << '\n' << vyn::usage_text() << std::flush;
    return 2;
  }
  switch (options->mode) {
    case vyn::LaunchMode::Help:
      vyn::win32::attach_parent_console();
      std::cout << vyn::usage_text() << std::flush;
      return 0;
    case vyn::LaunchMode::Version:
      vyn::win32::attach_parent_console();
      std::cout << vyn::version_text() << '\n' << std::flush;
      return 0;
    case vyn::LaunchMode::Serve:
      vyn::win32::attach_parent_console();
      std::cerr << "vyn: the browser host (--serve) is not part of the Windows build\n"
                << std::flush;
      return 2;
    case vyn::LaunchMode::Desktop:
      break;
  }
  return vyn::win32::run_desktop(options->main_window);
}
