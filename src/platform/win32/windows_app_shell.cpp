/*
 * Answers where the user's data lives, switches the start at sign-in, and passes on exit requests.
 * The sign-in setting is not cached: it is the presence of one registry value under root_, so
 * login_start sees what set_login_start or another program last wrote there. Exit goes to the
 * function given at construction.
 */
#include "platform/win32/windows_app_shell.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <mutex>

#include "common/os_files.h"
#include "platform/application_id.h"

namespace vyn::win32 {

// Only the path is built here; the application's own folder is not created. The system's buffer is
// freed on failure too, and freeing null does nothing.
std::optional<std::filesystem::path> roaming_application_data_folder() {
  wchar_t* folder = nullptr;
  const HRESULT result =
      ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> path;
  if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0') {
    path = std::filesystem::path(folder) / kWideApplicationId.data();
  }
  ::CoTaskMemFree(folder);
  return path;
}

std::optional<std::filesystem::path> WindowsAppShell::application_data_folder() {
  return roaming_application_data_folder();
}

// An empty exit function gives false, the same answer as an exit that cannot be made.
bool WindowsAppShell::request_exit(int status) { return exit_ && exit_(status); }

// The quotes keep a path with spaces, such as one under "Program Files", together as one word.
std::wstring login_command(const std::wstring& program) { return L"\"" + program + L"\" --hidden"; }

// Only type and size are asked for, so a string value counts as On whatever command it holds.
Outcome<LoginStart> WindowsAppShell::login_start() {
  DWORD type = 0;
  DWORD size = 0;
  const LSTATUS status =
      ::RegGetValueW(root_, kRunKey, kRunValue, RRF_RT_REG_SZ, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return LoginStart::Off;
  if (status != ERROR_SUCCESS) {
    return failure("the sign-in start could not be read: " + os::error_text(status));
  }
  return LoginStart::On;
}

Status WindowsAppShell::set_login_start(LoginStart start) {
  // Two windows changing the setting at once write one after the other.
  static std::mutex writing;
  std::lock_guard lock(writing);
  LSTATUS status;
  if (start == LoginStart::On) {
    const std::wstring command = login_command(program_);
    HKEY key = nullptr;
    status =
        ::RegCreateKeyExW(root_, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
      // The size is in bytes and includes the closing null: a command of 10 characters is stored
      // as 22 bytes.
      status = ::RegSetValueExW(key, kRunValue, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
      ::RegCloseKey(key);
    }
  } else {
    status = ::RegDeleteKeyValueW(root_, kRunKey, kRunValue);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) {
    return failure("the sign-in start could not be changed: " + os::error_text(status));
  }
  return ok_status();
}

}  // namespace vyn::win32
