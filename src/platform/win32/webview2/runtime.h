// Finding and starting the installed Microsoft Edge WebView2 Runtime, as the
// public loaders do: the runtime's installer records its folder under the
// EdgeUpdate client-state key (per machine, else per user); the folder's
// EmbeddedBrowserWebView.dll exports the function that creates an
// environment. No loader DLL is shipped or needed.
//
// Threading: call on the thread that will own the environment.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/webview2/webview2_api.h"

namespace vyn::win32::webview2 {

// Where the runtime may have recorded its folder (the value "EBWebView").
struct RegistryPlace {
  HKEY root;
  std::wstring subkey;
};

// The per-machine key, then the per-user one.
std::vector<RegistryPlace> installed_runtime_places();

struct RuntimeLocation {
  std::wstring folder;   // …\EdgeWebView\Application\<version>
  std::wstring library;  // folder\EBWebView\x64\EmbeddedBrowserWebView.dll
};

// The first place whose recorded folder holds the library, or nullopt when
// no runtime is installed (nothing recorded, or a folder left behind
// without its library).
std::optional<RuntimeLocation> find_installed_runtime(std::span<const RegistryPlace> places);

struct StartFailure {
  enum class Kind {
    kMissingRuntime,  // no runtime installed
    kBrokenRuntime,   // found, but it would not load or start
  };
  Kind kind = Kind::kMissingRuntime;
  std::string detail;  // what failed, for the broken case
};

// Loads the runtime's library and returns its environment-creation function.
std::expected<CreateEnvironmentFunction, StartFailure> load_runtime(
    const RuntimeLocation& location);

// Where the runtime is downloaded.
inline constexpr const char* kRuntimeDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The one line for the standard error stream, and the text of the message box.
std::string start_failure_line(const StartFailure& failure);
std::wstring start_failure_message(const StartFailure& failure);

// Says why the interface cannot start: `write_line` gets the line (the
// caller's standard error and log), then a message box names the download
// page. Returns the exit status the program ends with (1).
int report_start_failure(const StartFailure& failure,
                         const std::function<void(std::string_view line)>& write_line);

}  // namespace vyn::win32::webview2
