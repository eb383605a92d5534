#include "platform/win32/webview2/runtime.h"

#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32::webview2 {
namespace {

// The client ids the channels are installed and updated under with
// EdgeUpdate, the most stable first: the WebView2 Runtime, then Microsoft
// Edge Beta, Dev and Canary.
constexpr const wchar_t* kChannels[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr const wchar_t* kClientStateKey = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";

// `text` with its environment variables ("%LOCALAPPDATA%") replaced.
std::optional<std::wstring> expanded(const std::wstring& text) {
  const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring buffer(needed, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed);
  if (written == 0 || written > needed) return std::nullopt;
  buffer.resize(written - 1);  // the count includes the terminating null
  return buffer;
}

// The text of `value` under `place`: a REG_SZ as it is, a REG_EXPAND_SZ
// expanded; nullopt for a value of any other type, or none.
std::optional<std::wstring> read_text(const RegistryPlace& place, const wchar_t* value) {
  HKEY key = nullptr;
  // The runtime's installer writes to the 32-bit view of the registry.
  if (::RegOpenKeyExW(place.root, place.subkey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Read as stored and expanded below, so the size the first call answers
  // is the size of what the second one reads.
  constexpr DWORD kTexts = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  std::optional<std::wstring> text;
  DWORD type = REG_NONE;
  DWORD bytes = 0;
  if (::RegGetValueW(key, nullptr, value, kTexts, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      bytes >= sizeof(wchar_t)) {
    std::wstring buffer(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(key, nullptr, value, kTexts, &type, buffer.data(), &bytes) ==
        ERROR_SUCCESS) {
      buffer.resize(bytes / sizeof(wchar_t));
      while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
      text = type == REG_EXPAND_SZ ? expanded(buffer) : std::optional(std::move(buffer));
    }
  }
  ::RegCloseKey(key);
  return text;
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The runtime recorded at `place`: its folder holds the library and is named
// by the runtime's version, as the installer lays it out.
std::optional<RuntimeLocation> recorded_runtime(const RegistryPlace& place) {
  std::optional<std::wstring> folder = read_text(place, L"EBWebView");
  if (!folder) return std::nullopt;
  while (!folder->empty() && (folder->back() == L'\\' || folder->back() == L'/')) {
    folder->pop_back();
  }
  if (folder->empty()) return std::nullopt;
  const size_t name = folder->find_last_of(L"\\/");
  std::optional<RuntimeVersion> version = RuntimeVersion::parse(
      std::wstring_view(*folder).substr(name == std::wstring::npos ? 0 : name + 1));
  if (!version) return std::nullopt;
  RuntimeLocation location{*folder, *folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll",
                           *version};
  if (!is_file(location.library)) return std::nullopt;
  return location;
}

}  // namespace

std::optional<RuntimeVersion> RuntimeVersion::parse(std::wstring_view text) {
  RuntimeVersion version;
  for (size_t part = 0; part < version.parts.size(); ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != L'.') return std::nullopt;
      text.remove_prefix(1);
    }
    size_t digits = 0;
    uint64_t number = 0;
    while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') {
      number = number * 10 + static_cast<uint64_t>(text[digits] - L'0');
      if (number > UINT32_MAX) return std::nullopt;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    version.parts[part] = static_cast<uint32_t>(number);
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return version;
}

std::string RuntimeVersion::text() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

std::vector<RegistryPlace> installed_runtime_places() {
  std::vector<RegistryPlace> places;
  for (const wchar_t* channel : kChannels) {
    const std::wstring subkey = std::wstring(kClientStateKey) + channel;
    places.push_back({HKEY_LOCAL_MACHINE, subkey});
    places.push_back({HKEY_CURRENT_USER, subkey});
  }
  return places;
}

std::expected<RuntimeLocation, StartFailure> find_installed_runtime(
    std::span<const RegistryPlace> places) {
  // A channel too old to use is passed over for the next one, as the public
  // loaders do; only when none will do is the newest of them named.
  std::optional<RuntimeVersion> newest_too_old;
  for (const RegistryPlace& place : places) {
    std::optional<RuntimeLocation> location = recorded_runtime(place);
    if (!location) continue;
    if (location->version >= kOldestRuntime) return *location;
    if (!newest_too_old || *newest_too_old < location->version) newest_too_old = location->version;
  }
  if (newest_too_old) {
    return std::unexpected(
        StartFailure{StartFailure::Kind::kOutdatedRuntime, newest_too_old->text()});
  }
  return std::unexpected(StartFailure{StartFailure::Kind::kMissingRuntime, {}});
}

std::expected<CreateEnvironmentFunction, StartFailure> load_runtime(
    const RuntimeLocation& location) {
  // The library's own folder is searched for the libraries it needs.
  HMODULE library =
      ::LoadLibraryExW(location.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    const std::string reason = last_error_text();
    return std::unexpected(StartFailure{StartFailure::Kind::kBrokenRuntime,
                                        "cannot load " + narrow(location.library) + ": " + reason});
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
  switch (failure.kind) {
    case StartFailure::Kind::kMissingRuntime:
      return std::string(
                 "vyn cannot open its windows: the Microsoft Edge WebView2 Runtime is not "
                 "installed; install it from ") +
             kRuntimeDownloadPage + " and start vyn again";
    case StartFailure::Kind::kOutdatedRuntime:
      return "vyn cannot open its windows: the Microsoft Edge WebView2 Runtime installed is "
             "version " +
             failure.detail + ", older than " + kOldestRuntime.text() +
             ", the oldest vyn works with; update it from " + kRuntimeDownloadPage +
             " and start vyn again";
    case StartFailure::Kind::kBrokenRuntime:
      break;
  }
  return "vyn cannot open its windows: the Microsoft Edge WebView2 Runtime did not start (" +
         failure.detail + "); reinstall it from " + kRuntimeDownloadPage + " and start vyn again";
}

std::wstring start_failure_message(const StartFailure& failure) {
  std::wstring text;
  switch (failure.kind) {
    case StartFailure::Kind::kMissingRuntime:
      text =
          L"Vyn needs the Microsoft Edge WebView2 Runtime to show its windows, and it is not "
          L"installed on this computer.\n\n";
      break;
    case StartFailure::Kind::kOutdatedRuntime:
      text = L"Vyn needs the Microsoft Edge WebView2 Runtime " + wide(kOldestRuntime.text()) +
             L" or newer to show its windows, and the one installed on this computer is "
             L"version " +
             wide(failure.detail) + L".\n\n";
      break;
    case StartFailure::Kind::kBrokenRuntime:
      text =
          L"Vyn needs the Microsoft Edge WebView2 Runtime to show its windows, and it did not "
          L"start:\n" +
          wide(failure.detail) + L"\n\n";
      break;
  }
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
