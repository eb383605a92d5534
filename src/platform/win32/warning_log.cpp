/*
 * Collects stream output into whole lines and writes each to an optional console and to a
 * size-limited file. Characters reach pending_ through xsputn, directly or by way of overflow, and
 * each finished line goes to write_line_locked, which changes files when needed. The functions
 * ending in _locked expect mutex_ to be held.
 */
#include "platform/win32/warning_log.h"

#include <windows.h>

#include <cstdio>
#include <system_error>

namespace vyn::win32 {

bool attach_parent_console() {
  // Standard error already leads somewhere (a pipe or a file the starting
  // program gave): it stays there.
  HANDLE given = ::GetStdHandle(STD_ERROR_HANDLE);
  if (given != nullptr && given != INVALID_HANDLE_VALUE &&
      ::GetFileType(given) != FILE_TYPE_UNKNOWN) {
    return true;
  }
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  // The C streams were set up before there was a console to write to.
  std::FILE* stream = nullptr;
  (void)::freopen_s(&stream, "CONOUT$", "w", stderr);
  (void)::freopen_s(&stream, "CONOUT$", "w", stdout);
  return true;
}

WarningLog::WarningLog(std::filesystem::path file, std::FILE* console, uint64_t limit)
    : file_(std::move(file)), console_(console), limit_(limit) {
  std::lock_guard lock(mutex_);
  open_locked();
}

WarningLog::~WarningLog() {
  std::lock_guard lock(mutex_);
  // A last line without a line break would otherwise be lost.
  if (!pending_.empty()) write_line_locked(pending_ + "\n");
  if (log_ != nullptr) std::fclose(log_);
}

void WarningLog::open_locked() {
  std::error_code error;
  const uintmax_t existing = std::filesystem::file_size(file_, error);
  // A log that is already full from an earlier run is moved aside before the first write.
  if (!error && existing >= limit_) {
    std::filesystem::path old = file_;
    old += ".old";
    std::filesystem::rename(file_, old, error);
  }
  log_ = ::_wfopen(file_.c_str(), L"ab");
  size_ = 0;
  if (log_ != nullptr) {
    const uintmax_t size = std::filesystem::file_size(file_, error);
    size_ = error ? 0 : size;
  }
}

void WarningLog::write_line_locked(const std::string& line) {
  if (console_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), console_);
    std::fflush(console_);
  }
  if (log_ == nullptr) return;
  // With a limit of 100 and 90 bytes written, a line of 20 starts a new file. An empty log takes
  // even a line longer than the limit.
  if (size_ + line.size() > limit_ && size_ > 0) {
    std::fclose(log_);
    log_ = nullptr;
    std::error_code error;
    std::filesystem::path old = file_;
    old += ".old";
    std::filesystem::rename(file_, old, error);
    open_locked();
    if (log_ == nullptr) return;
  }
  std::fwrite(line.data(), 1, line.size(), log_);
  std::fflush(log_);
  size_ += line.size();
}

int WarningLog::overflow(int character) {
  // End-of-file carries no character to write; not_eof reports success.
  if (character == traits_type::eof()) return traits_type::not_eof(character);
  const char text = static_cast<char>(character);
  xsputn(&text, 1);
  return character;
}

std::streamsize WarningLog::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(mutex_);
  pending_.append(text, static_cast<size_t>(count));
  size_t end;
  // For "ab\ncd", "ab\n" is written and "cd" waits for its line break.
  while ((end = pending_.find('\n')) != std::string::npos) {
    write_line_locked(pending_.substr(0, end + 1));
    pending_.erase(0, end + 1);
  }
  return count;
}

// Finished lines are flushed as they are written, and an unfinished one stays pending.
int WarningLog::sync() { return 0; }

}  // namespace vyn::win32
