// WarningLog: where the program's warning lines go on Windows. A GUI program
// has no console of its own: the lines go to the console of the program
// that started it when there is one (a terminal), and always to "vyn.log" in
// the data folder. The log is kept small: once it passes its limit it is
// moved to "vyn.log.old" (replacing the older one) and started afresh, so
// at most two limits' worth of lines are on disk.
//
// Thread-safe: the stream buffer writes whole lines under a lock.
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace vyn::win32 {

inline constexpr uint64_t kLogLimitBytes = 1 << 20;

// Attaches to the parent's console, if it has one, so standard error
// reaches it. True when attached.
bool attach_parent_console();

class WarningLog final : public std::streambuf {
 public:
  // `console` is where lines also go (nullptr: nowhere).
  WarningLog(std::filesystem::path file, std::FILE* console, uint64_t limit = kLogLimitBytes);
  ~WarningLog() override;
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;

 protected:
  int overflow(int character) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void write_line_locked(const std::string& line);
  void open_locked();

  const std::filesystem::path file_;
  std::FILE* const console_;
  const uint64_t limit_;
  std::mutex mutex_;
  std::string pending_;       // guarded by mutex_: the unfinished line
  std::FILE* log_ = nullptr;  // guarded by mutex_
  uint64_t size_ = 0;         // guarded by mutex_
};

}  // namespace vyn::win32
