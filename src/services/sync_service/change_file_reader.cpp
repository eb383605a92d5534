#include "services/sync_service/change_file_reader.h"

namespace vyn {
namespace {

// Line numbers in problems count from 1, the header being line 1.
size_t line_number(std::string_view bytes, size_t offset) {
  size_t number = 1;
  for (size_t k = 0; k < offset && k < bytes.size(); ++k) number += bytes[k] == '\n';
  return number;
}

}  // namespace

void ChangeFileReader::report(Read& read, std::string key, std::string text) {
  if (reported_.insert(std::move(key)).second) read.problems.push_back(std::move(text));
}

void ChangeFileReader::take_line(std::string_view bytes, size_t at, size_t end,
                                 const std::string& file, Read& read) {
  const std::string_view line = bytes.substr(at, end - at);
  if (line.empty()) return;
  auto change = parse_change_line(line);
  if (change) {
    read.changes.push_back(std::move(*change));
    return;
  }
  damaged_.push_back(at);
  report(read, "damaged@" + std::to_string(at) + ":" + std::string(line),
         file + ": skipped line " + std::to_string(line_number(bytes, at)) + " (" + change.error() +
             "); it is read again when the file changes");
}

ChangeFileReader::Read ChangeFileReader::take(std::string_view bytes, std::string_view name) {
  Read read;
  const std::string file(name);
  const size_t header_end = bytes.find('\n');
  if (header_end == std::string_view::npos) {
    // Empty, or not even its first line yet.
    if (!bytes.empty()) {
      report(read, "incomplete header",
             file +
                 " is not complete yet (its first line has no end); it is read again when it "
                 "changes");
    }
    return read;
  }
  const std::string_view header_text = bytes.substr(0, header_end);
  auto header = parse_header_line(header_text);
  if (!header || header->format > kChangeFileFormat) {
    if (!header) {
      report(read, "header:" + std::string(header_text),
             file + " does not start with a change file header (" + header.error() +
                 "); it is read again when it changes");
    } else {
      report(read, "format:" + std::string(header_text),
             file + " is written in format " + std::to_string(header->format) +
                 " by a later version of vyn; it is skipped until it changes");
    }
    // Whatever comes next is read from its start.
    header_text_.clear();
    damaged_.clear();
    return read;
  }
  read.header = *header;

  // Where to go on from: after what was looked at before, when this is the
  // generation read then and it still holds the last line looked at where
  // it was (a file written anew keeps its generation only if its writer
  // went wrong, and then it is read again from its start).
  const size_t start = header_end + 1;
  size_t from = start;
  if (header_text == header_text_ && taken_ > start && taken_ <= bytes.size() &&
      taken_ >= start + last_line_.size() &&
      bytes.substr(taken_ - last_line_.size(), last_line_.size()) == last_line_) {
    from = taken_;
  }
  if (header_text != header_text_) {
    header_text_ = std::string(header_text);
    reported_.clear();
  }
  // The lines that could not be read last time are tried again where they
  // were; from the start, every line is read anyway.
  std::vector<size_t> retry;
  if (from != start) retry = std::move(damaged_);
  damaged_.clear();
  for (const size_t at : retry) {
    const size_t end = bytes.find('\n', at);
    if (end != std::string_view::npos && end < from) take_line(bytes, at, end, file, read);
  }

  taken_ = from;
  if (from == start) last_line_.clear();
  incomplete_ = false;
  for (size_t at = from; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
      incomplete_ = true;
      report(read, "incomplete@" + std::to_string(at),
             file + " ends in an incomplete line (line " + std::to_string(line_number(bytes, at)) +
                 "); it is read again when the file changes");
      break;
    }
    take_line(bytes, at, end, file, read);
    last_line_.assign(bytes.data() + at, end + 1 - at);
    at = end + 1;
    taken_ = at;
  }
  return read;
}

}  // namespace vyn
