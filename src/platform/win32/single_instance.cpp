#include "platform/win32/single_instance.h"

#include <cwctype>

#include "common/sha256.h"
#include "platform/application_id.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_window.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32 {

std::wstring instance_name(const std::filesystem::path& data_folder) {
  // Windows folders differ by more than letter case only.
  std::wstring folder = std::filesystem::absolute(data_folder).lexically_normal().wstring();
  for (wchar_t& character : folder) character = static_cast<wchar_t>(std::towlower(character));
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const auto digest = sha256(narrow(folder));
  std::wstring name = std::wstring(kWideApplicationId.data()) + L"-";
  constexpr const wchar_t* kDigits = L"0123456789abcdef";
  for (size_t index = 0; index < 16; ++index) {
    name += kDigits[digest[index] >> 4];
    name += kDigits[digest[index] & 15];
  }
  return name;
}

UINT knock_message() {
  const std::wstring name = std::wstring(kWideApplicationId.data()) + L".bring-forward";
  return ::RegisterWindowMessageW(name.c_str());
}

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::claim(
    const std::filesystem::path& data_folder) {
  std::wstring name = instance_name(data_folder);
  // Local\: one per sign-in session, as the data folder is one per user.
  const std::wstring mutex_name = L"Local\\" + name;
  HANDLE mutex = ::CreateMutexW(nullptr, TRUE, mutex_name.c_str());
  if (mutex == nullptr) {
    return std::unexpected("the single-instance guard could not be made: " + last_error_text());
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(mutex, std::move(name)));
}

SingleInstance::~SingleInstance() {
  ::ReleaseMutex(mutex_);
  ::CloseHandle(mutex_);
}

bool knock_on_first_copy(const std::filesystem::path& data_folder) {
  HWND first = ::FindWindowW(kMessageWindowClass, instance_name(data_folder).c_str());
  if (first == nullptr) return false;
  // The first copy may take the foreground from here: this copy was just
  // started by the user, so it holds the right to give it away.
  DWORD process = 0;
  ::GetWindowThreadProcessId(first, &process);
  ::AllowSetForegroundWindow(process);
  return ::PostMessageW(first, knock_message(), 0, 0) != 0;
}

}  // namespace vyn::win32
