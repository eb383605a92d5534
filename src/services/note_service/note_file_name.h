// A note's file name: the name a new note gets, and which names a note may
// have. Names come from "index.json", which anything can edit (another
// program, a synchroniser bringing another machine's index), so a name is
// used only when it is a plain file name inside the notes folder that every
// system can store: a notes folder carried between machines must never hold
// a name one of them cannot open. Pure functions; thread-safe.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace vyn {

// Whether `file_name` is a plain name every system can store: not empty, not
// "." or "..", no separator or drive mark, no character Windows refuses
// (< > " | ? * and the controls U+0000 to U+001F), no trailing dot or space,
// and not a name Windows reserves for a device (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9, with or without an extension, in any case).
bool is_storable_file_name(std::string_view file_name);

// The day `local` (a local date and time) as "yymmdd".
std::string note_date_digits(const std::tm& local);

// The name of a note made at `local`: "note" + note_date_digits + ".md", or
// with "_2", "_3"... while `is_taken` says a name is in use (by a file in the
// folder or an entry of the index). Names compare exactly: another case is
// another name.
std::string new_note_file_name(const std::tm& local,
                               const std::function<bool(const std::string&)>& is_taken);

}  // namespace vyn
