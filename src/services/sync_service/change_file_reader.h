// ChangeFileReader: reads one change file of one device as it grows and is
// replaced, taking in each change once in the usual case and never losing
// one.
//
// A change log only grows at its end, until its device writes it anew (a new
// generation in its header); a snapshot is written anew whole. Each read gets
// the file's current bytes: lines already taken are skipped when the file is
// the same generation and still holds them as they were, and everything is
// taken again otherwise (taking a change twice changes nothing). What a
// synchroniser half delivered, or a writer half wrote, is left for the next
// read: a last line without its line feed is not taken, and a damaged line
// is skipped and read again the next time the file changes. A file of a
// later format is not read at all. Each problem is reported once, not on
// every read.
//
// Thread-compatible: one reader per file, used by one thread at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/sync_service/day_change.h"

namespace vyn {

class ChangeFileReader {
 public:
  struct Read {
    std::vector<DayChange> changes;     // not taken from this file before
    std::vector<std::string> problems;  // new ones only, one line of text each
    std::optional<ChangeFileHeader> header;
  };

  // Takes `bytes`, the whole file as it is now. `name` names the file in the
  // problems ("k3v5…/changes.jsonl").
  Read take(std::string_view bytes, std::string_view name);

  // Whether a line of the file as last read could not be taken (damaged, or
  // the last one and incomplete).
  bool has_unread_part() const { return !damaged_.empty() || incomplete_; }

 private:
  // Reports `text` unless the problem `key` was reported for this
  // generation already.
  void report(Read& read, std::string key, std::string text);
  // Takes the line at `at`, ending at `end`: its change into `read`, or its
  // fault reported and its place kept for the next read.
  void take_line(std::string_view bytes, size_t at, size_t end, const std::string& file,
                 Read& read);

  std::string header_text_;      // the header line of the generation read
  size_t taken_ = 0;             // bytes of whole lines looked at, header included
  std::string last_line_;        // the last of them, to tell the file still holds it
  std::vector<size_t> damaged_;  // where the lines that could not be read start
  bool incomplete_ = false;      // the file ended in part of a line
  std::set<std::string> reported_;
};

}  // namespace vyn
