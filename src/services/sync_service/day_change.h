// DayChange: one change to the day plan as the sync folder carries it (a
// task made, some of its fields set, the task deleted, or a finished focus
// session), and its line in a change file.
//
// A change file is JSON lines: a header line naming the format, the device
// that wrote the file and the file's generation (a new one each time the
// file is written anew rather than appended to), then one change per line:
//
//   {"format":1,"device":"k3v5…","file":"changes","generation":"9f2c…"}
//   {"device":"k3v5…","at":[1765000000123,0],"op":"create","task":"<id>","fields":{…all seven…}}
//   {"device":"k3v5…","at":[1765000004000,0],"op":"set","task":"<id>","fields":{"title":"Call
//   Ann"}}
//   {"device":"k3v5…","at":[1765000009000,2],"op":"delete","task":"<id>"}
//   {"device":"k3v5…","at":[1765000010000,0],"op":"session","id":"<id>","session":{…}}
//
// "at" is the change's hybrid clock stamp (time in ms, count). "fields"
// holds the changed fields under their names in the task's JSON form; a
// "set" may hold none (it brings a deleted task back). Keys a line does not
// define are ignored, so a later version may add some; an "op" this version
// does not know makes the line unreadable here.
//
// Pure functions; thread-safe.
#pragma once

#include <bitset>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "services/focus_history/focus_session.h"
#include "services/sync_service/hybrid_clock.h"
#include "storage/records.h"

namespace vyn {

// The change files' format. A file with a larger number is from a later
// version and is not read.
inline constexpr uint64_t kChangeFileFormat = 1;

// The fields of a task that changes set, one register each in the merge.
enum class TaskField : uint8_t {
  Title,
  ScheduledTime,
  ScheduledDate,
  Duration,
  CreatedAt,
  CompletedAt,
  Status,
};
inline constexpr size_t kTaskFieldCount = 7;
using TaskFields = std::bitset<kTaskFieldCount>;
inline const TaskFields kAllTaskFields = TaskFields().set();

// The key of `field` in the task's JSON form ("scheduledTime").
std::string_view field_name(TaskField field);
// Copies `field` of `from` into `to`.
void copy_field(TaskField field, const Task& from, Task& to);
// The fields in which `a` and `b` differ (the id aside).
TaskFields changed_fields(const Task& a, const Task& b);

struct DayChange {
  enum class Kind { Create, Set, Delete, Session };
  Kind kind = Kind::Set;
  ChangeStamp stamp;  // when and on which computer it was made
  std::string id;     // the task's id; for a session, the session's
  Task values;        // Create, Set: the values of `fields`
  TaskFields fields;  // Create, Set: the fields it sets
  FocusSession session;
  bool operator==(const DayChange&) const = default;
};

// The first line of a change file.
struct ChangeFileHeader {
  enum class File { Changes, Snapshot };
  uint64_t format = kChangeFileFormat;
  std::string device;  // the computer that writes the file
  File file = File::Changes;
  std::string generation;  // new each time the file is written anew
  bool operator==(const ChangeFileHeader&) const = default;
};

// The line of `change`, ending in a line feed. Fails when a text of the
// change is not valid UTF-8 (a file never holds replaced text).
std::expected<std::string, std::string> change_line(const DayChange& change);
std::string header_line(const ChangeFileHeader& header);

// A line without its line feed: the change, or what is wrong with it.
std::expected<DayChange, std::string> parse_change_line(std::string_view line);
// A header line without its line feed. A header of a later format is
// answered as it is (format larger than kChangeFileFormat); the caller
// decides. Fails when the line is not a header.
std::expected<ChangeFileHeader, std::string> parse_header_line(std::string_view line);

// Whether `text` can be a device id: what new_device_id() makes.
bool is_device_id(std::string_view text);
// A new random device id: 13 lower-case letters and digits (base32 of 64
// random bits).
std::string new_device_id();
// A new random file generation: 16 hexadecimal digits.
std::string new_generation();

}  // namespace vyn
