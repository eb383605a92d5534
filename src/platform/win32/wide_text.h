// UTF-8 ⇄ UTF-16 for the strings WebView2 takes and gives. Malformed input
// becomes U+FFFD rather than an error: these strings are URIs, JSON and
// messages, never file names. Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace vyn::win32::webview2 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace vyn::win32::webview2
