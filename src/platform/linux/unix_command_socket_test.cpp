/*
 * Runs the server and the client against each other over real sockets in a temporary folder. The
 * fixture's server echoes each command and counts it, so a test can tell a refused command from
 * one that ran. Forked children play the copy that gets started and, when the tests run as root, a
 * process of another user, which reports through a pipe what it heard.
 */
#include "platform/linux/unix_command_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "support/test_support.h"

namespace vyn {
namespace {

using testing::TempDir;

// Sets XDG_RUNTIME_DIR for the test and puts the old value back.
class ScopedRuntimeFolder {
 public:
  explicit ScopedRuntimeFolder(const std::filesystem::path& folder) {
    // Copied into a string, because setenv() may invalidate what getenv() returned. The optional
    // keeps a variable that was unset apart from one that was empty.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~ScopedRuntimeFolder() {
    if (old_) {
      setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Gives each test a runtime folder with mode 0700, set by chmod() so that the umask has no say;
// command_socket_path() accepts no folder open to group or others.
class UnixCommandSocketTest : public ::testing::Test {
 protected:
  UnixCommandSocketTest() {
    runtime = folder.path() / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
  }
  // A server whose commands answer their name and count their runs.
  std::unique_ptr<UnixCommandServer> serve(const std::filesystem::path& socket) {
    // The runner is called on the server's thread and uses the fixture, so the server must be gone
    // before the fixture is. The tests ensure that by holding it in a local variable.
    auto server = UnixCommandServer::open(socket, [this](std::string_view name, const Json& args) {
      ++runs;
      return DispatchOutcome{DispatchOutcome::Kind::Ok, Json{{"name", name}, {"args", args}}};
    });
    EXPECT_TRUE(server) << server.error();
    // Null after a failure, so a test that uses the server directly has to assert on it first.
    return server ? std::move(*server) : nullptr;
  }

  TempDir folder;
  std::filesystem::path runtime;
  // Raised on the server's thread and read on the test's, hence atomic.
  std::atomic<int> runs = 0;
};

TEST_F(UnixCommandSocketTest, ThePathIsInAPrivateRuntimeFolderAndNamedAfterTheData) {
  ScopedRuntimeFolder scoped(runtime);
  auto first = command_socket_path("/home/a/.local/share/com.vyn.productivity");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->parent_path(), runtime);
  EXPECT_TRUE(first->filename().string().starts_with("vyn-"));
  // "/./" and a trailing slash are only another spelling of the first path, so the name must be
  // the same.
  EXPECT_EQ(command_socket_path("/home/a/.local/share/./com.vyn.productivity/"), *first);
  EXPECT_NE(command_socket_path("/home/b/.local/share/com.vyn.productivity"), *first);

  ::chmod(runtime.c_str(), 0755);
  // Mode 0755 leaves 055 under the 077 mask, so the folder is turned down although it belongs to
  // this user.
  auto open = command_socket_path("/data");
  ASSERT_FALSE(open);
  EXPECT_NE(open.error().find("closed to others"), std::string::npos) << open.error();
  // This guard nests in the first: it is destroyed first and puts the runtime folder back, then
  // the outer one restores the value from before the test. That also undoes the unsetenv() below.
  ScopedRuntimeFolder relative("run");
  EXPECT_FALSE(command_socket_path("/data"));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(command_socket_path("/data").error(), "XDG_RUNTIME_DIR is not set");
}

TEST_F(UnixCommandSocketTest, ACommandGoesThereAndBackAtAnySize) {
  const auto socket = runtime / "vyn.socket";
  // A stale socket file of a copy that crashed is replaced.
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    // bind() creates the file and closing the descriptor leaves it there, just as after a crash.
    // Without the unlink() in open(), the server's own bind() would fail on it.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  auto server = serve(socket);
  ASSERT_TRUE(server);
  struct stat status {};
  ASSERT_EQ(::stat(socket.c_str(), &status), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  UnixCommandClient client({.socket = socket});
  // 1 << 20 is 1,048,576 bytes, far more than the 64 KiB read_line() takes at once, so both the
  // request and its echo have to be put together from many reads.
  const std::string megabyte(1 << 20, 'x');
  auto reply = client.call("copy_to_clipboard", {{"content", megabyte}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->kind, cli::CommandReply::Kind::Ok);
  EXPECT_EQ(reply->value["args"]["content"], megabyte);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(client.call("get_timer_state", Json::object()));
  // One large command and 20 small ones, each over a connection of its own.
  EXPECT_EQ(runs, 21);

  // The destructor removes the socket file, so the next call finds nobody. This client has no
  // start_copy and must report that instead of starting a copy.
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(socket));
  auto gone = client.call("get_timer_state", Json::object());
  ASSERT_FALSE(gone);
  EXPECT_NE(gone.error().find("could not reach the running copy"), std::string::npos);
}

TEST_F(UnixCommandSocketTest, WithNoCopyOneIsStartedAndWaitedFor) {
  const auto socket = runtime / "vyn.socket";
  std::unique_ptr<UnixCommandServer> server;
  int starts = 0;
  pid_t started = -1;
  // The server that answers lives in this process; the forked child only supplies a process id
  // that is still running, so the waitpid() in connect_to_copy() does not report an early end.
  UnixCommandClient client({.socket = socket, .start_copy = [&]() -> Outcome<pid_t> {
                              ++starts;
                              server = serve(socket);  // as the copy would, once up
                              started = fork();
                              if (started == 0) {
                                ::pause();
                                // _exit() skips destructors and exit handlers, which in the child
                                // would act on copies of the test's own objects.
                                _exit(0);
                              }
                              return started;
                            }});
  EXPECT_TRUE(client.call("get_tasks", Json::object()));
  EXPECT_TRUE(client.call("get_tasks", Json::object()));
  // The second call reaches the server that the first one brought up.
  EXPECT_EQ(starts, 1);
  ASSERT_GT(started, 0);
  ::kill(started, SIGKILL);
  ::waitpid(started, nullptr, 0);
}

TEST_F(UnixCommandSocketTest, ACopyThatEndsAtOnceIsReported) {
  UnixCommandClient client({.socket = runtime / "vyn.socket", .start_copy = []() -> Outcome<pid_t> {
                              const pid_t child = fork();
                              // No socket ever appears, so after the first pause the client finds
                              // nobody again, looks at the child and reports its exit status well
                              // before the 30 seconds are over.
                              if (child == 0) _exit(1);
                              return child;
                            }});
  auto reply = client.call("get_tasks", Json::object());
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("ended at once (exit status 1)"), std::string::npos)
      << reply.error();
}

// Another user's process, as far as a test run by root can make one: a
// child that takes the user id of "nobody".
constexpr uid_t kNobody = 65534;

TEST_F(UnixCommandSocketTest, AClientOfAnotherUserIsRefusedAndNothingRuns) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's process needs root to make";
  // Open to everyone on purpose, so only the peer check stands in the way.
  ::chmod(runtime.c_str(), 0755);
  const auto socket = runtime / "vyn.socket";
  auto server = serve(socket);
  ASSERT_TRUE(server);
  ::chmod(socket.c_str(), 0666);

  // Brings back what the child heard, since its memory is separate from the test's after the fork.
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  // Made before the fork: the child of a process with threads allocates nothing.
  const std::string request = cli::request_line("delete_task", {{"id", "x"}});
  const pid_t child = fork();
  if (child == 0) {
    ::close(answer[0]);
    // The group ids go first: once the process has given up root's user id it may no longer change
    // them. Exit codes 2 and 3 tell a failed change of ids from a failed connect.
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(2);
    }
    const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    (void)!::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[512];
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got > 0) (void)!::write(answer[1], buffer, static_cast<size_t>(got));
    _exit(0);
  }
  ::close(answer[1]);
  std::string heard;
  char buffer[512];
  // read() returns 0 only when no write end is open any more. The parent's was closed above and
  // the child's closes when it exits, so this loop also waits for the child to finish.
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
    heard.append(buffer, got);
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(heard, "{\"bridgeError\":\"refused: the client runs as another user\"}\n");
  // The request was well formed, so a count of 0 shows that the peer check stopped it and not a
  // parsing error.
  EXPECT_EQ(runs, 0);
}

TEST_F(UnixCommandSocketTest, ASocketServedByAnotherUserIsNeverSentACommand) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's process needs root to make";
  ::chmod(runtime.c_str(), 0755);
  const auto theirs = runtime / "theirs";
  std::filesystem::create_directories(theirs);
  // The child must own this folder to create its socket in it after it has given up root.
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  const auto socket = theirs / "vyn.socket";
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    ::close(report[0]);
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(2);
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    ::listen(listener, 1);
    (void)!::write(report[1], "r", 1);
    const int client = ::accept(listener, nullptr, nullptr);
    // Whatever arrives goes back to the test, which expects nothing.
    char buffer[4096];
    const ssize_t got = ::read(client, buffer, sizeof buffer);
    if (got > 0) (void)!::write(report[1], buffer, static_cast<size_t>(got));
    _exit(0);
  }
  ::close(report[1]);
  char ready = 0;
  // The child writes this byte after listen(), so the client can't come too early. If the child
  // fails before that, its end of the pipe closes and the read returns 0, which fails the test
  // instead of hanging it.
  ASSERT_EQ(::read(report[0], &ready, 1), 1);

  UnixCommandClient client({.socket = socket});
  // connect() itself succeeds here; the client then sees the foreign user id and closes. The
  // child's read() returns 0 and it has nothing to pass on.
  auto reply = client.call("copy_to_clipboard", {{"content", "a secret"}});
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("is served by another user; nothing was sent"), std::string::npos)
      << reply.error();
  // The ready byte is already taken, so anything read here would be bytes the client sent.
  std::string heard;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    heard.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(heard, "");
}

}  // namespace
}  // namespace vyn
