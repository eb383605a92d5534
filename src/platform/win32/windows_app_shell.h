// WindowsAppShell: the process-level services on Windows: the data folder in
// the user's roaming application data (%APPDATA%\com.vyn.productivity), the
// start at sign-in as a value under the user's "Run" key, and the exit
// request, which ends the message loop with the status.
//
// Threading: any thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/app_shell.h"
#include "platform/application_id.h"

namespace vyn::win32 {

inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValue = kWideApplicationId.data();

// FOLDERID_RoamingAppData joined with kApplicationId, or nullopt.
std::optional<std::filesystem::path> roaming_application_data_folder();

class WindowsAppShell final : public AppShell {
 public:
  // `exit` runs on any thread and ends the loop (false: it cannot).
  // `program` is the command that starts this copy at sign-in.
  WindowsAppShell(std::function<bool(int)> exit, std::wstring program,
                  HKEY root = HKEY_CURRENT_USER)
      : exit_(std::move(exit)), program_(std::move(program)), root_(root) {}

  std::optional<std::filesystem::path> application_data_folder() override;
  bool request_exit(int status) override;
  Outcome<LoginStart> login_start() override;
  Status set_login_start(LoginStart start) override;

 private:
  std::function<bool(int)> exit_;
  std::wstring program_;
  HKEY root_;
};

// The command line that starts `program` hidden in the tray.
std::wstring login_command(const std::wstring& program);

}  // namespace vyn::win32
