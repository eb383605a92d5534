// What the files in the notes folder are to the app, when other programs put
// files there: an editor saving a new note, a file synchroniser bringing
// notes, its own temporary files and its conflict copies from another
// computer. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyn {

enum class NoteFolderFile {
  Note,               // a Markdown file that may become a note
  NoteConflictCopy,   // a synchroniser's conflict copy of a note file
  Index,              // "index.json"
  IndexConflictCopy,  // a synchroniser's conflict copy of "index.json"
  Ignored,            // anything else: hidden or temporary files, other kinds, unsafe names
};

// What a name in the notes folder is. Never Note for hidden files (".*",
// which covers ".syncthing.*.tmp"), editors' backups ("*~"), temporary files
// ("*.tmp", "~syncthing~*"), names not ending in ".md", names that are not
// UTF-8 or hold a separator, a drive mark or a control character, and
// names some system cannot store (is_storable_file_name: "CON.md",
// "what?.md", "trailing .md " ...), so a folder carried between computers
// never lists a note one of them cannot open.
NoteFolderFile classify_note_folder_name(std::string_view name);

// For a conflict copy "<stem>.sync-conflict-<date>-<time>-<device><ext>",
// the name of the file it is a copy of, "<stem><ext>".
std::optional<std::string> conflict_copy_original(std::string_view name);

// The title of a note found as a file, by the quick note's rule: the first
// heading if the text has one, else its first line that is not blank, with
// leading "#", "-", "*", ">" and white space removed, trimmed, at most 40
// characters. When that leaves nothing, the file's name without ".md".
std::string title_from_text(std::string_view text, std::string_view file_name);

}  // namespace vyn
