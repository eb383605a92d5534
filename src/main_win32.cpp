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
#include "app/startup.h"
#include "cli/cli_verbs.h"
#include "platform/clock.h"
#include "platform/win32/desktop_app.h"
#include "platform/win32/named_pipe_command_channel.h"
#include "platform/win32/warning_log.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_app_shell.h"

namespace {

std::filesystem::path running_program() {
  // GetModuleFileNameW cuts a path that does not fit and then returns the full buffer size. Only a
  // length below the size proves that the path is whole; otherwise the buffer doubles, from 260 to
  // 520 to 1040 characters, and the call is repeated.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // Zero means the call failed; the bare program name is the fallback.
    if (length == 0) return L"vyn.exe";
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// `vyn <verb>`: one or a few commands of the copy running on this user's
// data folder, started hidden in the tray when none runs.
int run_command_line(std::span<const std::string_view> args) {
  // The console comes first, because the data folder's failure below is already reported on
  // std::cerr.
  vyn::win32::attach_parent_console();
  vyn::win32::WindowsAppShell folder_shell(nullptr, L"");
  auto data_folder = vyn::resolve_data_folder(folder_shell);
  if (!data_folder) {
    std::cerr << "vyn: " << data_folder.error() << '\n' << std::flush;
    return vyn::cli::kFailed;
  }
  const std::filesystem::path program = running_program();
  // The pipe's name follows from the data folder, so a command reaches the copy that serves the
  // same folder. The lambda refers to `program`, which therefore has to outlive the client.
  vyn::win32::NamedPipeCommandClient client(
      {.pipe = vyn::win32::command_pipe_name(*data_folder),
       .start_copy = [&program] { return vyn::win32::start_hidden_copy(program); }});
  vyn::SystemClock clock;
  std::fflush(stdin);
  vyn::cli::CliIo io{std::cout, std::cerr,
                     []() -> std::expected<std::string, std::string> {
                       std::string input;
                       HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
                       // A process started without a standard input has no handle here; that
                       // counts as empty input, not as an error.
                       if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return input;
                       char buffer[64 * 1024];
                       DWORD got = 0;
                       // A file at its end gives a successful read of 0 bytes, while a pipe whose
                       // writer has closed makes ReadFile fail. Both end the loop, and what was
                       // gathered so far is the input.
                       while (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
                         input.append(buffer, got);
                         if (input.size() > vyn::cli::kMaxInputBytes) {
                           return std::unexpected(std::string("it is longer than 16 MiB"));
                         }
                       }
                       return input;
                     },
                     [&clock] { return clock.now_ms(); }};
  const int status = vyn::cli::run_verb(args, io, client);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

}  // namespace

// Looks for a verb first, then parses the options, and starts the desktop only when no other mode
// was asked for. Each path that prints attaches the parent's console before its first write; the
// desktop path attaches none.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The arguments as UTF-8, whatever the system's code page.
  int count = 0;
  wchar_t** wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Index 0 is the program's own name, which the parsers do not expect.
  for (int index = 1; index < count; ++index) {
    arguments.push_back(vyn::win32::narrow(wide_arguments[index]));
  }
  ::LocalFree(wide_arguments);
  // The views point into `arguments`, so that vector must stay unchanged for as long as they or
  // anything made from them is in use.
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  if (!views.empty() && vyn::cli::is_verb(views[0])) return run_command_line(views);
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
      // The shared parser knows this mode, so it is refused here, with the same status as a
      // command line that cannot be read.
      return 2;
    case vyn::LaunchMode::Desktop:
      break;
  }
  return vyn::win32::run_desktop(options->main_window);
}
