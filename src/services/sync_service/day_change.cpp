/*
 * Turns changes to tasks and focus sessions into single lines of JSON and back, along with the
 * header line of the files that hold them. The writing functions end their line with a line feed;
 * the parsing functions check a line member by member and return a short description of the first
 * fault. Both directions go through the fields by number, so a field's enumerator, its place in
 * kFieldNames and its bit in TaskFields must agree. The makers of device ids and generations draw
 * on the system's random bytes.
 */
#include "services/sync_service/day_change.h"

#include <array>

#include "common/json_writer.h"
#include "common/os_files.h"
#include "common/strict_json.h"

namespace vyn {
namespace {

// Counted in bytes. It holds for device, task and session ids and for generations, which are all
// read through id_member.
constexpr size_t kMaxIdLength = 256;
// Serves both to make device ids and to check them. It has exactly 32 characters, so any five bits
// are a valid index.
constexpr std::string_view kBase32 = "abcdefghijklmnopqrstuvwxyz234567";

// Listed in the order of TaskField. These names are part of the file format: a reader that does
// not find a name takes the field as not changed, so a renamed one would be passed over without an
// error.
constexpr std::array<std::string_view, kTaskFieldCount> kFieldNames = {
    "title", "scheduledTime", "scheduledDate", "duration", "createdAt", "completedAt", "status"};

// parse_change_line compares with these same words, so the two must change together.
std::string_view op_name(DayChange::Kind kind) {
  switch (kind) {
    case DayChange::Kind::Create:
      return "create";
    case DayChange::Kind::Set:
      return "set";
    case DayChange::Kind::Delete:
      return "delete";
    case DayChange::Kind::Session:
      return "session";
  }
  return "set";
}

// Needs an open object in `out`, to which it adds one key and its value. The value types must stay
// those that read_field accepts for the same field.
void write_field(JsonWriter& out, TaskField field, const Task& task) {
  out.key(field_name(field));
  switch (field) {
    case TaskField::Title:
      out.string(task.title);
      break;
    case TaskField::ScheduledTime:
      out.optional_string(task.scheduled_time);
      break;
    case TaskField::ScheduledDate:
      out.optional_string(task.scheduled_date);
      break;
    case TaskField::Duration:
      out.number(task.duration);
      break;
    case TaskField::CreatedAt:
      out.number(task.created_at);
      break;
    case TaskField::CompletedAt:
      out.optional_number(task.completed_at);
      break;
    case TaskField::Status:
      out.string(to_string(task.status));
      break;
  }
}

// Adds two members to the open object: time 4 and count 0 on "laptopaaaaaaa" give
// "device":"laptopaaaaaaa","at":[4,0]. The array has no names in it, so the order of time and
// count is part of the format.
void write_stamp(JsonWriter& out, const ChangeStamp& stamp) {
  out.key("device");
  out.string(stamp.device);
  out.key("at");
  out.begin_array();
  out.element();
  out.number(stamp.at.time);
  out.element();
  out.number(stamp.at.count);
  out.end_array();
}

std::optional<uint64_t> unsigned_value(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  // A number held as a signed integer is accepted too when it is not negative. So 5 passes in
  // either form, while -1, 1.5 and the text "5" give nothing.
  if (value.is_number_integer() && value.get<int64_t>() >= 0) {
    return static_cast<uint64_t>(value.get<int64_t>());
  }
  return std::nullopt;
}

// The text at `key` when it is a string of 1 to kMaxIdLength bytes.
std::optional<std::string> id_member(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  const auto& text = found->get_ref<const std::string&>();
  if (text.empty() || text.size() > kMaxIdLength) return std::nullopt;
  return text;
}

// Reads one field's value into `task`; false when it has the wrong type.
bool read_field(TaskField field, const Json& value, Task& task) {
  // For an optional text, null is a valid value that clears the field. Any other type that is not
  // a string is refused and leaves the field as it was.
  const auto optional_text = [&](std::optional<std::string>& into) {
    if (value.is_null()) {
      into.reset();
      return true;
    }
    if (!value.is_string()) return false;
    into = value.get<std::string>();
    return true;
  };
  switch (field) {
    case TaskField::Title:
      if (!value.is_string()) return false;
      task.title = value.get<std::string>();
      return true;
    case TaskField::ScheduledTime:
      return optional_text(task.scheduled_time);
    case TaskField::ScheduledDate:
      return optional_text(task.scheduled_date);
    case TaskField::Duration:
    case TaskField::CreatedAt: {
      // Null is refused here, because these two fields have no unset state, unlike completedAt
      // below.
      const auto number = unsigned_value(value);
      if (!number) return false;
      (field == TaskField::Duration ? task.duration : task.created_at) = *number;
      return true;
    }
    case TaskField::CompletedAt: {
      if (value.is_null()) {
        task.completed_at.reset();
        return true;
      }
      const auto number = unsigned_value(value);
      if (!number) return false;
      task.completed_at = *number;
      return true;
    }
    case TaskField::Status: {
      if (!value.is_string()) return false;
      const auto status = task_status_from_string(value.get_ref<const std::string&>());
      // An unknown status name makes parse_change_line refuse the whole line, not just this field.
      if (!status) return false;
      task.status = *status;
      return true;
    }
  }
  return false;
}

// `bytes_count` can be at most 16, the size of the buffer. The base32 form reads the first eight
// bytes whatever the count, so it must be asked for with at least 8.
std::string random_text(size_t bytes_count, bool base32) {
  std::array<unsigned char, 16> bytes{};
  // Repeats until the system delivers, so the text is never made from the zeros the buffer starts
  // with.
  while (!os::random_bytes(std::span(bytes.data(), bytes_count))) {
  }
  std::string text;
  if (base32) {
    // 64 bits in 13 characters of 5 bits (the last one holds 4).
    uint64_t bits = 0;
    for (size_t k = 0; k < 8; ++k) bits = (bits << 8) | bytes[k];
    for (int k = 0; k < 13; ++k) {
      // Takes the lowest five bits first. Twelve characters use up 60 of the 64 bits, so the last
      // one has a value from 0 to 15 and is a letter from "a" to "p".
      text.push_back(kBase32[bits & 31]);
      bits >>= 5;
    }
    return text;
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  for (size_t k = 0; k < bytes_count; ++k) {
    text.push_back(kHex[bytes[k] >> 4]);
    text.push_back(kHex[bytes[k] & 15]);
  }
  return text;
}

}  // namespace

std::string_view field_name(TaskField field) { return kFieldNames[static_cast<size_t>(field)]; }

// The id is not a TaskField, so `to` keeps its own id whichever field is copied.
void copy_field(TaskField field, const Task& from, Task& to) {
  switch (field) {
    case TaskField::Title:
      to.title = from.title;
      break;
    case TaskField::ScheduledTime:
      to.scheduled_time = from.scheduled_time;
      break;
    case TaskField::ScheduledDate:
      to.scheduled_date = from.scheduled_date;
      break;
    case TaskField::Duration:
      to.duration = from.duration;
      break;
    case TaskField::CreatedAt:
      to.created_at = from.created_at;
      break;
    case TaskField::CompletedAt:
      to.completed_at = from.completed_at;
      break;
    case TaskField::Status:
      to.status = from.status;
      break;
  }
}

// Two unset optional fields count as equal, an unset and a set one as changed; ids are not
// compared. A new field needs a line here as well as in copy_field, write_field, read_field and
// kFieldNames, or its changes go unnoticed.
TaskFields changed_fields(const Task& a, const Task& b) {
  TaskFields changed;
  changed[static_cast<size_t>(TaskField::Title)] = a.title != b.title;
  changed[static_cast<size_t>(TaskField::ScheduledTime)] = a.scheduled_time != b.scheduled_time;
  changed[static_cast<size_t>(TaskField::ScheduledDate)] = a.scheduled_date != b.scheduled_date;
  changed[static_cast<size_t>(TaskField::Duration)] = a.duration != b.duration;
  changed[static_cast<size_t>(TaskField::CreatedAt)] = a.created_at != b.created_at;
  changed[static_cast<size_t>(TaskField::CompletedAt)] = a.completed_at != b.completed_at;
  changed[static_cast<size_t>(TaskField::Status)] = a.status != b.status;
  return changed;
}

// Writes the stamp and the operation first, then what the kind calls for: a session its id and
// record, a delete only the task's id, a create or set also the marked fields.
std::expected<std::string, std::string> change_line(const DayChange& change) {
  std::string line;
  try {
    // Text that is not valid UTF-8 stops the line instead of being replaced, since a reader could
    // not tell replaced text from the real value.
    JsonWriter out(line, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Throw);
    out.begin_object();
    write_stamp(out, change.stamp);
    out.key("op");
    out.string(op_name(change.kind));
    if (change.kind == DayChange::Kind::Session) {
      out.key("id");
      out.string(change.id);
      out.key("session");
      // Appends the record to the string that `out` is writing to, straight after its key. This
      // relies on the writer holding nothing back, and the compact dump keeps the change on one
      // line.
      line += to_json(change.session).dump();
    } else {
      out.key("task");
      out.string(change.id);
      if (change.kind != DayChange::Kind::Delete) {
        out.key("fields");
        out.begin_object();
        for (size_t k = 0; k < kTaskFieldCount; ++k) {
          // Only marked fields are written: a set with just the title marked gives
          // "fields":{"title":"New"}, and the other values in the change are left out.
          if (change.fields[k]) write_field(out, static_cast<TaskField>(k), change.values);
        }
        out.end_object();
      }
    }
    out.end_object();
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  // Marks the line as complete: ChangeFileReader does not take a last line that lacks it.
  line += '\n';
  return line;
}

std::string header_line(const ChangeFileHeader& header) {
  std::string line;
  // Replaces invalid text and does not throw, as this function returns a plain string and has no
  // error to give back.
  JsonWriter out(line, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  out.begin_object();
  out.key("format");
  out.number(header.format);
  out.key("device");
  out.string(header.device);
  out.key("file");
  out.string(header.file == ChangeFileHeader::File::Changes ? "changes" : "snapshot");
  out.key("generation");
  out.string(header.generation);
  out.end_object();
  line += '\n';
  return line;
}

// The checks run from the device and stamp through the operation to its content, and the first
// fault ends them, so a caller never gets a half-read change.
std::expected<DayChange, std::string> parse_change_line(std::string_view line) {
  auto parsed = parse_strict_json(line);
  if (!parsed) return std::unexpected(parsed.error());
  const Json& json = *parsed;
  if (!json.is_object()) return std::unexpected(std::string("not a JSON object"));

  DayChange change;
  const auto device = id_member(json, "device");
  // The second test is the stricter one: id_member would let through any text of up to 256 bytes.
  if (!device || !is_device_id(*device)) return std::unexpected(std::string("no device id"));
  change.stamp.device = *device;
  const auto at = json.find("at");
  if (at == json.end() || !at->is_array() || at->size() != 2) {
    return std::unexpected(std::string("no clock stamp"));
  }
  const auto time = unsigned_value((*at)[0]);
  const auto count = unsigned_value((*at)[1]);
  // [4,0] is read as time 4 and count 0, while [4], [4,0,1] and [4,-1] are all refused.
  if (!time || !count) return std::unexpected(std::string("no clock stamp"));
  change.stamp.at = Stamp{*time, *count};

  const auto op = json.find("op");
  if (op == json.end() || !op->is_string()) return std::unexpected(std::string("no \"op\""));
  const std::string& name = op->get_ref<const std::string&>();
  if (name == "create") {
    change.kind = DayChange::Kind::Create;
  } else if (name == "set") {
    change.kind = DayChange::Kind::Set;
  } else if (name == "delete") {
    change.kind = DayChange::Kind::Delete;
  } else if (name == "session") {
    change.kind = DayChange::Kind::Session;
  } else {
    // An unknown operation is an error and not skipped in silence, so ChangeFileReader reports the
    // line and keeps its place to try it again.
    return std::unexpected("an \"op\" this version does not know: \"" + name + "\"");
  }

  if (change.kind == DayChange::Kind::Session) {
    const auto id = id_member(json, "id");
    if (!id) return std::unexpected(std::string("a session without an id"));
    change.id = *id;
    const auto session = json.find("session");
    if (session == json.end()) return std::unexpected(std::string("a session without its record"));
    auto record = focus_session_from_json(*session);
    if (!record) return std::unexpected(std::string("a session record that cannot be read"));
    change.session = std::move(*record);
    // A session ends here, so its `values` and `fields` stay as a new DayChange has them.
    return change;
  }

  const auto task = id_member(json, "task");
  if (!task) return std::unexpected(std::string("no task id"));
  change.id = *task;
  // The id is set in the values too, because it is not among the fields read below.
  change.values.id = *task;
  // A delete needs nothing but the id; a "fields" member in its line is not looked at.
  if (change.kind == DayChange::Kind::Delete) return change;
  const auto fields = json.find("fields");
  if (fields == json.end() || !fields->is_object()) {
    return std::unexpected(std::string("no \"fields\""));
  }
  // Looks up the known names only, so other keys inside "fields" are ignored. A field that is
  // absent keeps its default value and an unset bit, so the bit must be checked before the value
  // is used.
  for (size_t k = 0; k < kTaskFieldCount; ++k) {
    const auto field = static_cast<TaskField>(k);
    const auto value = fields->find(std::string(field_name(field)));
    if (value == fields->end()) continue;
    if (!read_field(field, *value, change.values)) {
      return std::unexpected("\"" + std::string(field_name(field)) + "\" has the wrong type");
    }
    // Set only after the value was read, so a set bit means the value came from the line.
    change.fields[k] = true;
  }
  return change;
}

// For a format above kChangeFileFormat only `format` is filled in, so callers have to check it
// before they use the device, file or generation.
std::expected<ChangeFileHeader, std::string> parse_header_line(std::string_view line) {
  auto parsed = parse_strict_json(line);
  if (!parsed) return std::unexpected(parsed.error());
  const Json& json = *parsed;
  if (!json.is_object()) return std::unexpected(std::string("not a JSON object"));
  const auto format = json.find("format");
  if (format == json.end() || !unsigned_value(*format)) {
    return std::unexpected(std::string("not a change file header"));
  }
  ChangeFileHeader header;
  header.format = *unsigned_value(*format);
  // A later format may have changed everything else: only its number counts.
  if (header.format > kChangeFileFormat) return header;
  const auto device = id_member(json, "device");
  const auto file = json.find("file");
  const auto generation = id_member(json, "generation");
  if (!device || !is_device_id(*device) || !generation || file == json.end() ||
      !file->is_string()) {
    return std::unexpected(std::string("not a change file header"));
  }
  header.device = *device;
  header.generation = *generation;
  const std::string& kind = file->get_ref<const std::string&>();
  if (kind == "changes") {
    header.file = ChangeFileHeader::File::Changes;
  } else if (kind == "snapshot") {
    header.file = ChangeFileHeader::File::Snapshot;
  } else {
    return std::unexpected(std::string("not a change file header"));
  }
  return header;
}

// 13 is the length new_device_id produces. Capitals, the digits 0, 1, 8 and 9 and punctuation are
// refused, so an id cannot hold a path separator.
bool is_device_id(std::string_view text) {
  return text.size() == 13 && text.find_first_not_of(kBase32) == std::string_view::npos;
}

// Eight random bytes become 13 characters, the form is_device_id accepts.
std::string new_device_id() { return random_text(8, true); }

// Eight random bytes become 16 hexadecimal digits, a length that is_device_id refuses, so a
// generation does not pass for a device id.
std::string new_generation() { return random_text(8, false); }

}  // namespace vyn
