/*
 * Finds the installed WebView2 Runtime, loads its library, and puts a failure of either step into
 * words for the user. A start runs from installed_runtime_places through find_installed_runtime to
 * load_runtime, each taking what the one before returned. The lookup answers an absent runtime
 * with nullopt, while load_runtime answers with a StartFailure of the broken kind. Whichever
 * failure the caller holds goes to report_start_failure, which writes the line, shows the box and
 * hands back the exit status. No state is kept here apart from the library, which stays loaded.
 */
#include "platform/win32/webview2/runtime.h"

#include "platform/win32/webview2/wide_text.h"

namespace vyn::win32::webview2 {
namespace {

// The client id of the WebView2 Runtime's stable channel with EdgeUpdate.
constexpr const wchar_t* kClientState =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Reads a string value in two calls, first for its size and then for its text. A missing key, a
// missing value and a value of another type than REG_SZ all give nullopt.
std::optional<std::wstring> read_string(const RegistryPlace& place, const wchar_t* value) {
  HKEY key = nullptr;
  // The runtime's installer writes to the 32-bit view of the registry.
  if (::RegOpenKeyExW(place.root, place.subkey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::wstring> text;
  DWORD bytes = 0;
  if (::RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
          ERROR_SUCCESS &&
      bytes >= sizeof(wchar_t)) {
    // The size is in bytes and counts the terminator: a four-character text gives 10 bytes, so
    // five wchar_t, of which the trailing zero is dropped below.
    std::wstring buffer(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) ==
        ERROR_SUCCESS) {
      // The second call stores the bytes it really wrote, which may be fewer than the size first
      // announced.
      buffer.resize(bytes / sizeof(wchar_t));
      while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
      text = std::move(buffer);
    }
  }
  ::RegCloseKey(key);
  return text;
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::vector<RegistryPlace> installed_runtime_places() {
  return {{HKEY_LOCAL_MACHINE, kClientState}, {HKEY_CURRENT_USER, kClientState}};
}

std::optional<RuntimeLocation> find_installed_runtime(std::span<const RegistryPlace> places) {
  for (const RegistryPlace& place : places) {
    std::optional<std::wstring> folder = read_string(place, L"EBWebView");
    // An empty folder is skipped, since joining the library's path to it would name a place at the
    // root of the current drive.
    if (!folder || folder->empty()) continue;
    // Without this, a recorded folder ending in a separator would give a doubled one in the
    // library path.
    while (!folder->empty() && (folder->back() == L'\\' || folder->back() == L'/')) {
      folder->pop_back();
    }
    RuntimeLocation location{*folder, *folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"};
    // The file decides, not the registry: a stale entry in one place lets the search go on to the
    // next.
    if (is_file(location.library)) return location;
  }
  return std::nullopt;
}

std::expected<CreateEnvironmentFunction, StartFailure> load_runtime(
    const RuntimeLocation& location) {
  // The library's own folder is searched for the libraries it needs.
  HMODULE library =
      ::LoadLibraryExW(location.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    return std::unexpected(StartFailure{StartFailure::Kind::kBrokenRuntime,
                                        "cannot load " + narrow(location.library) + " (error " +
                                            std::to_string(::GetLastError()) + ")"});
  }
  // The library stays loaded for the life of the process: the environment
  // and every view live in it.
  auto create = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(::GetProcAddress(library, kCreateEnvironmentExport)));
  if (create == nullptr) {
    return std::unexpected(
        StartFailure{StartFailure::Kind::kBrokenRuntime,
                     narrow(location.library) + " has no " + kCreateEnvironmentExport});
  }
  return create;
}

std::string start_failure_line(const StartFailure& failure) {
  if (failure.kind == StartFailure::Kind::kMissingRuntime) {
    return std::string(
               "vyn cannot open its windows: the Microsoft Edge WebView2 Runtime is not "
               "installed; install it from ") +
           kRuntimeDownloadPage + " and start vyn again";
  }
  return "vyn cannot open its windows: the Microsoft Edge WebView2 Runtime did not start (" +
         failure.detail + "); reinstall it from " + kRuntimeDownloadPage + " and start vyn again";
}

std::wstring start_failure_message(const StartFailure& failure) {
  std::wstring text =
      failure.kind == StartFailure::Kind::kMissingRuntime
          ? L"Vyn needs the Microsoft Edge WebView2 Runtime to show its windows, and it is not "
            L"installed on this computer.\n\n"
          : L"Vyn needs the Microsoft Edge WebView2 Runtime to show its windows, and it did not "
            L"start:\n" +
                wide(failure.detail) + L"\n\n";
  text += L"Download the Evergreen Bootstrapper from\n" + wide(kRuntimeDownloadPage) +
          L"\nrun it, then start Vyn again.";
  return text;
}

int report_start_failure(const StartFailure& failure,
                         const std::function<void(std::string_view line)>& write_line) {
  // The line is written before the box opens, because MessageBoxW does not return until the user
  // answers it.
  write_line(start_failure_line(failure));
  ::MessageBoxW(nullptr, start_failure_message(failure).c_str(), L"Vyn",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return 1;
}

}  // namespace vyn::win32::webview2
