/*
 * Overrides the time zone through TZ and tzset, and starts the running executable again with
 * posix_spawn. The child gets an extended copy of the environment, so the parent's own variables
 * stay unchanged. The returned object owns the pid and kills and reaps the child at the latest
 * when it is destroyed.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "support/os_test_support.h"

extern char** environ;

namespace vyn::testing {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // Left empty when TZ was not set, so the destructor can tell "unset" from "set to something" and
  // remove the variable again.
  if (const char* old = std::getenv("TZ")) old_ = old;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_) {
    ::setenv("TZ", old_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

namespace {

class PosixChild final : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  ~PosixChild() override {
    if (pid_ > 0) kill_and_wait();
  }
  void kill_and_wait() override {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may be given to another process; the -1 keeps the destructor from
    // killing that one.
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start_self(const std::string& gtest_filter,
                                                       const std::string& name,
                                                       const std::string& value) {
  // The link is followed in the spawned process, which at that moment still runs this same
  // program.
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + gtest_filter;
  std::vector<char*> arguments = {program.data(), filter.data(), nullptr};
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  variables.push_back(name + "=" + value);
  // Pointers are taken only after `variables` is complete, since growing it could move the strings
  // they point into.
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  // The child's own test report would only clutter the parent's.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(),
                                    environment.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("could not start the child test program");
  return std::make_unique<PosixChild>(pid);
}

std::optional<std::string> environment_variable(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

}  // namespace vyn::testing
