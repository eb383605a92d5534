#include "storage/store_serializer.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace vyn {
namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF): exactly what the JSON dump accepts.
bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (size - i < length) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

struct InvalidText {};

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void open_object() {
    out_ += '{';
    ++depth_;
    first_ = true;
  }
  void close_object() { close('}'); }
  void open_array() {
    out_ += '[';
    ++depth_;
    first_ = true;
  }
  void close_array() { close(']'); }
  void empty_array() {
    out_ += "[]";
    first_ = false;
  }

  // Starts a member: separator, new line, indentation, quoted key.
  void key(std::string_view name) {
    element();
    out_ += '"';
    out_ += name;  // keys are fixed ASCII names that need no escaping
    out_ += "\": ";
  }
  // Starts an array element.
  void element() {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '\n';
    out_.append(static_cast<size_t>(depth_) * 2, ' ');
  }

  void null() { out_ += "null"; }
  template <typename Integer>
  void number(Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }
  void string(std::string_view text) {
    if (!is_valid_utf8(text)) throw InvalidText{};
    out_ += '"';
    size_t plain_from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
      out_.append(text.data() + plain_from, i - plain_from);
      plain_from = i + 1;
      switch (byte) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\r':
          out_ += "\\r";
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[byte >> 4];
          out_ += kHex[byte & 0x0F];
        }
      }
    }
    out_.append(text.data() + plain_from, text.size() - plain_from);
    out_ += '"';
  }
  void optional_string(const std::optional<std::string>& text) {
    if (text)
      string(*text);
    else
      null();
  }
  void optional_number(const std::optional<uint64_t>& value) {
    if (value)
      number(*value);
    else
      null();
  }

 private:
  void close(char bracket) {
    --depth_;
    out_ += '\n';
    out_.append(static_cast<size_t>(depth_) * 2, ' ');
    out_ += bracket;
    first_ = false;
  }

  std::string& out_;
  int depth_ = 0;
  bool first_ = true;
};

void write_task(Writer& out, const Task& task) {
  out.open_object();
  out.key("id");
  out.string(task.id);
  out.key("title");
  out.string(task.title);
  out.key("scheduledTime");
  out.optional_string(task.scheduled_time);
  out.key("scheduledDate");
  out.optional_string(task.scheduled_date);
  out.key("duration");
  out.number(task.duration);
  out.key("createdAt");
  out.number(task.created_at);
  out.key("completedAt");
  out.optional_number(task.completed_at);
  out.key("status");
  out.string(to_string(task.status));
  out.close_object();
}

void write_timer(Writer& out, const TimerState& state) {
  out.open_object();
  out.key("status");
  out.string(to_string(state.status));
  out.key("activeTaskId");
  out.optional_string(state.active_task_id);
  out.key("taskTitle");
  out.optional_string(state.task_title);
  out.key("duration");
  out.number(state.duration);
  out.key("remainingSecs");
  out.number(state.remaining_secs);
  out.key("startTime");
  out.optional_number(state.start_time);
  out.key("endTime");
  out.optional_number(state.end_time);
  out.key("pausedAt");
  out.optional_number(state.paused_at);
  out.key("completedAt");
  out.optional_number(state.completed_at);
  out.close_object();
}

// A task takes about 250 bytes in the file.
constexpr size_t kBytesPerTask = 256;

}  // namespace

std::string serialize_store(const StorageData& data) {
  std::string text;
  text.reserve(512 + data.tasks.size() * kBytesPerTask);
  try {
    Writer out(text);
    out.open_object();
    out.key("tasks");
    if (data.tasks.empty()) {
      out.empty_array();
    } else {
      out.open_array();
      for (const Task& task : data.tasks) {
        out.element();
        write_task(out, task);
      }
      out.close_array();
    }
    out.key("activeTaskId");
    out.optional_string(data.active_task_id);
    out.key("timerState");
    if (data.timer_state)
      write_timer(out, *data.timer_state);
    else
      out.null();
    out.key("floatingWindowPosition");
    if (const auto& position = data.floating_window_position) {
      out.open_object();
      out.key("x");
      out.number(position->x);
      out.key("y");
      out.number(position->y);
      out.close_object();
    } else {
      out.null();
    }
    out.key("lastSaved");
    out.number(data.last_saved);
    out.close_object();
  } catch (const InvalidText&) {
    // Not valid UTF-8 somewhere: the JSON dump reports it in its own words.
    return to_json(data).dump(2);
  }
  return text;
}

}  // namespace vyn
