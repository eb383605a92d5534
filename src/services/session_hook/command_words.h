// How the session-end command in the settings becomes the program to run and
// its arguments, without any shell. Pure functions; thread-safe.
//
// The text is cut into words at blanks (spaces, tabs, line breaks). A part in
// single or double quotes belongs to its word whole, blanks included, and the
// quotes themselves are dropped: "C:\Program Files\hook.exe" and
// '/home/me/my hook.sh' are one word each. Nothing else means anything: no
// variables, no "~", no wildcards, no escapes, no ";", "|" or ">" (such
// characters are plain text inside a word), so what the user wrote is what
// the program receives on every system. A double quote inside a word is
// written between single quotes and the reverse.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

// The words of `text`; none for a blank text. Fails with a description when a
// quote is not closed.
std::expected<std::vector<std::string>, std::string> split_command_words(std::string_view text);

}  // namespace vyn
