// UTF-8 ⇄ UTF-16 for the text Windows takes and gives: WebView2's URIs, JSON
// and messages, window titles, tray labels, the clipboard, the command line.
// Malformed input becomes U+FFFD rather than an error (file paths go through
// os::path_from_utf8 instead). Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace vyn::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace vyn::win32
