// Finding and starting the installed Microsoft Edge WebView2 Runtime, as the
// public loaders do: the runtime's installer records its folder under the
// EdgeUpdate client-state key of its channel (per machine, else per user),
// a folder named by the runtime's version; the folder's
// EmbeddedBrowserWebView.dll exports the function that creates an
// environment. The WebView2 Runtime is looked for first, then the Beta, Dev
// and Canary channels of Microsoft Edge, which carry one too. No loader DLL
// is shipped or needed.
//
// Threading: call on the thread that will own the environment.
#pragma once

#include <windows.h>

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/webview2/webview2_api.h"

namespace vyn::win32::webview2 {

// Where the runtime may have recorded its folder (the value "EBWebView", a
// REG_SZ or a REG_EXPAND_SZ).
struct RegistryPlace {
  HKEY root;
  std::wstring subkey;
};

// Every place a runtime may be recorded in, the most stable channel first:
// the WebView2 Runtime, then Microsoft Edge Beta, Dev and Canary; each per
// machine, then per user.
std::vector<RegistryPlace> installed_runtime_places();

// A runtime's four-part version, "120.0.2210.91".
struct RuntimeVersion {
  std::array<uint32_t, 4> parts{};

  // nullopt unless `text` is four decimal numbers joined by dots.
  static std::optional<RuntimeVersion> parse(std::wstring_view text);
  std::string text() const;
  auto operator<=>(const RuntimeVersion&) const = default;
};

// The oldest runtime that implements every interface webview2_api.h
// declares: the SDK release those declarations follow (1.0.1343.22)
// requires it.
inline constexpr RuntimeVersion kOldestRuntime{{105, 0, 1343, 22}};

struct RuntimeLocation {
  std::wstring folder;     // …\EdgeWebView\Application\<version>
  std::wstring library;    // folder\EBWebView\x64\EmbeddedBrowserWebView.dll
  RuntimeVersion version;  // the folder's name
};

struct StartFailure {
  enum class Kind {
    kMissingRuntime,   // no runtime installed
    kOutdatedRuntime,  // only runtimes older than kOldestRuntime
    kBrokenRuntime,    // found, but it would not load or start
  };
  Kind kind = Kind::kMissingRuntime;
  // The broken case: what failed. The outdated case: the newest version found.
  std::string detail;
};

// The first place whose recorded folder holds the library of a runtime not
// older than kOldestRuntime. Fails with kMissingRuntime when none is
// installed (nothing recorded, or only folders left behind without their
// library or not named by a version), with kOutdatedRuntime when every
// runtime found is too old.
std::expected<RuntimeLocation, StartFailure> find_installed_runtime(
    std::span<const RegistryPlace> places);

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
