// Test support that knows the operating system: the local time zone of the
// test process, and this test program started again as a child that can be
// killed at any moment. One implementation per system, chosen by the build.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vyn::testing {

// Runs with a fixed local time zone, given as a TZ string that both systems
// read ("UTC0", "XYZ-14": three letters, then the hours to add to local time
// to get UTC), and puts the old one back afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// This test program started again, running only the tests matching
// `gtest_filter`, with the environment variable `name` set to `value` (the
// child test does its work only when it sees it).
class ChildProcess {
 public:
  static std::unique_ptr<ChildProcess> start_self(const std::string& gtest_filter,
                                                  const std::string& name,
                                                  const std::string& value);
  virtual ~ChildProcess() = default;
  // Ends the child at once, as a crash or a power cut would, and waits for it.
  virtual void kill_and_wait() = 0;
};

// The value of an environment variable, or nullopt.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace vyn::testing
