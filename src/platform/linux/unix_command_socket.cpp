/*
 * Carries one request line and one answer line per connection over a Unix stream socket. The
 * server's thread waits in poll() on the listener and on a pipe, and passes each request to the
 * runner; the destructor writes to the pipe and joins the thread before it closes the descriptors.
 * The client connects, has a copy started if nobody serves the socket, then sends its line and
 * reads the answer. Both sides compare the peer's user id with their own before a command is read
 * or sent.
 */
#include "platform/linux/unix_command_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/os_files.h"
#include "common/sha256.h"
#include "platform/app_shell.h"

extern char** environ;

namespace vyn {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it right after the failed step, before a close() or unlink() can change the
// value.
std::string system_error(const char* step) {
  return std::string(step) + ": " + os::error_text(errno);
}

Outcome<sockaddr_un> address_of(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socket.string();
  // The path needs room for its terminating zero. sun_path has 108 bytes on Linux, so 107
  // characters fit and 108 are turned down.
  if (text.size() >= sizeof address.sun_path) {
    return failure("the socket's path is too long for a Unix socket: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// The user id of the process at the other end of `socket`.
std::optional<uid_t> peer_user(int socket) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Must not go below zero: poll() takes a negative timeout as "wait for ever", so a deadline
  // already past has to become 0, which only looks and returns.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads up to and without the first line feed, at most `limit` bytes, by
// `deadline`. Fails with a text.
Outcome<std::string> read_line(int socket, size_t limit, Clock::time_point deadline) {
  std::string line;
  char buffer[64 * 1024];
  for (;;) {
    // The time left is worked out anew in each round, so the deadline holds for the whole line:
    // neither a peer that sends byte by byte nor a signal that interrupts the wait can extend it.
    pollfd ready{socket, POLLIN, 0};
    const int waited = poll(&ready, 1, milliseconds_left(deadline));
    if (waited < 0 && errno == EINTR) continue;
    if (waited <= 0) return failure(waited == 0 ? "timed out" : system_error("poll"));
    const ssize_t got = read(socket, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(system_error("read"));
    // The end of the stream before a line feed is a failure; the part read so far is not handed on
    // as a line.
    if (got == 0) return failure("the other end closed the connection");
    const std::string_view piece(buffer, static_cast<size_t>(got));
    if (const size_t end = piece.find('\n'); end != std::string_view::npos) {
      // Bytes behind the line feed in the same piece are dropped, which fits a connection that
      // carries a single line each way.
      line.append(piece.substr(0, end));
      return line;
    }
    line.append(piece);
    if (line.size() > limit) return failure("the message is too long");
  }
}

Status write_all(int socket, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    pollfd ready{socket, POLLOUT, 0};
    const int waited = poll(&ready, 1, milliseconds_left(deadline));
    if (waited < 0 && errno == EINTR) continue;
    if (waited <= 0) return failure(waited == 0 ? "timed out" : system_error("poll"));
    // With MSG_NOSIGNAL a peer that has gone away gives an EPIPE error here instead of a SIGPIPE,
    // which by default would end the process.
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return failure(system_error("send"));
    // send() may take only part of the bytes; the rest goes out in the next round.
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return ok_status();
}

std::string hex(const unsigned char* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    // The high half comes first: the byte 0xaf becomes "af".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::filesystem::path desktop_data_folder() {
  if (auto folder = xdg_application_data_folder()) return *folder;
  std::error_code error;
  // The error_code form does not throw. If the working directory can't be read it gives an empty
  // path, and the result is the relative ".vyn_data".
  return std::filesystem::current_path(error) / ".vyn_data";
}

Outcome<std::filesystem::path> command_socket_path(const std::filesystem::path& data_folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return failure("XDG_RUNTIME_DIR is not set");
  const std::filesystem::path folder(runtime);
  if (!folder.is_absolute()) return failure("XDG_RUNTIME_DIR is not an absolute path");
  struct stat status {};
  if (::stat(runtime, &status) != 0) return failure(system_error("XDG_RUNTIME_DIR"));
  // 077 covers the permission bits of group and others: mode 0700 leaves 0 and passes, while 0750
  // leaves 050 and fails.
  if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
    return failure("XDG_RUNTIME_DIR (" + folder.string() +
                   ") is not a folder of this user's closed to others");
  }
  // One name however the folder is spelled ("a/./b/" is "a/b").
  std::filesystem::path normal = std::filesystem::absolute(data_folder).lexically_normal();
  // lexically_normal() keeps a trailing slash, which shows as an empty file name. The parent path
  // of "/a/b/" is "/a/b", so both spellings give the same digest.
  if (normal.filename().empty()) normal = normal.parent_path();
  const auto digest = sha256(normal.string());
  // Server and client must derive the same name to meet. Eight bytes make 16 digits, so a long
  // data folder path does not lengthen the socket's path.
  return folder / ("vyn-" + hex(digest.data(), 8) + ".socket");
}

// --- Server ----------------------------------------------------------------------------

Outcome<std::unique_ptr<UnixCommandServer>> UnixCommandServer::open(
    const std::filesystem::path& socket, shared::CommandRunner runner) {
  // Checked before anything is created, so a path that is too long leaves nothing to undo.
  auto address = address_of(socket);
  if (!address) return failure(address.error());
  // The listener doesn't block because a client may be gone between poll() and accept4(). A
  // blocking accept would then hold the thread, and it would not see the stop pipe.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return failure(system_error("socket"));
  ::unlink(socket.c_str());
  // The order matters: nobody can connect before listen(), and by then chmod() has closed the
  // socket to other users.
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(socket.c_str(), 0600) != 0 || ::listen(listener, 16) != 0) {
    // The text is made before the cleanup, which could overwrite errno.
    const std::string error = system_error("binding the command socket");
    ::close(listener);
    ::unlink(socket.c_str());
    return failure(error);
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    const std::string error = system_error("pipe");
    ::close(listener);
    ::unlink(socket.c_str());
    return failure(error);
  }
  return std::unique_ptr<UnixCommandServer>(
      new UnixCommandServer(socket, listener, stop[0], stop[1], std::move(runner)));
}

// Takes over the three descriptors. thread_ is the last member declared, so serve() starts only
// once the fields it reads are set; a new field that it uses must be declared before thread_.
UnixCommandServer::UnixCommandServer(std::filesystem::path socket, int listener, int stop_reader,
                                     int stop_writer, shared::CommandRunner runner)
    : socket_(std::move(socket)),
      listener_(listener),
      stop_reader_(stop_reader),
      stop_writer_(stop_writer),
      runner_(std::move(runner)),
      thread_([this] { serve(); }) {}

UnixCommandServer::~UnixCommandServer() {
  // The byte makes stop_reader_ readable and wakes poll(). The thread uses the descriptors and the
  // runner until it returns, so join() has to come before the closing.
  const char stop = 1;
  (void)!::write(stop_writer_, &stop, 1);
  thread_.join();
  ::unlink(socket_.c_str());
  ::close(listener_);
  ::close(stop_reader_);
  ::close(stop_writer_);
}

void UnixCommandServer::serve() {
  for (;;) {
    pollfd ready[2] = {{listener_, POLLIN, 0}, {stop_reader_, POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listener: once a stop is asked for, clients still waiting to be
    // accepted are not served.
    if (ready[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void UnixCommandServer::answer(int client) {
  // One time limit for hearing the client, or for telling it that it is refused. As clients are
  // served in turn, a silent one would otherwise keep the others waiting.
  const auto deadline = Clock::now() + std::chrono::milliseconds(shared::kCommandChannelTimeoutMs);
  // The kernel's word on who connected: root, or another user who found a
  // way to the socket, is turned away before it is heard.
  const std::optional<uid_t> user = peer_user(client);
  if (!user || *user != geteuid()) {
    (void)write_all(client, shared::refused_answer(), deadline);
    return;
  }
  auto request = read_line(client, shared::kMaxCommandRequestBytes, deadline);
  // A client that sends no complete line in time gets no answer, only a closed connection.
  if (!request) return;
  // The command runs on the server's thread. The reply gets a time limit of its own, counted from
  // here, so a slow command doesn't use up the time for sending its answer.
  const std::string reply = shared::answer_command_request(*request, runner_);
  (void)write_all(client, reply,
                  Clock::now() + std::chrono::milliseconds(shared::kCommandChannelTimeoutMs));
}

// --- Client ----------------------------------------------------------------------------

Outcome<int> UnixCommandClient::connect_to_copy() {
  auto address = address_of(options_.socket);
  if (!address) return failure(address.error());
  // Whether the last attempt found nobody serving the socket.
  bool nobody = false;
  const auto try_connect = [&]() -> Outcome<int> {
    nobody = false;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return failure(system_error("socket"));
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      // ENOENT means there is no socket file, ECONNREFUSED that a file is there but nobody
      // listens. Other errors, such as a lack of permission, do not lead to starting a copy. errno
      // is read before close() can change it.
      nobody = errno == ENOENT || errno == ECONNREFUSED;
      std::string error = system_error("connect");
      ::close(connection);
      return failure(std::move(error));
    }
    // Whoever serves the socket must be this user: never hand a command (or
    // standard input) to another's program.
    const std::optional<uid_t> server = peer_user(connection);
    if (!server || *server != geteuid()) {
      ::close(connection);
      return failure("the command socket " + options_.socket.string() +
                     " is served by another user; nothing was sent");
    }
    return connection;
  };
  auto connected = try_connect();
  if (connected) return connected;
  // A client object starts at most one copy. started_ is set before the attempt, so a start that
  // failed is not repeated by a later call either.
  if (!nobody || started_ || !options_.start_copy) {
    return failure("could not reach the running copy: " + connected.error());
  }
  started_ = true;
  auto pid = options_.start_copy();
  if (!pid) return failure("could not start vyn: " + pid.error());
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.start_wait_ms);
  while (Clock::now() < deadline) {
    // At the default limit of 30,000 ms, pauses of 50 ms allow for about 600 attempts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connected = try_connect();
    if (connected) return connected;
    // Only "nobody there yet" is worth waiting for. A socket served by another user, for one, ends
    // the wait at once.
    if (!nobody) return failure("could not reach the copy just started: " + connected.error());
    int status = 0;
    // WNOHANG returns 0 while the child runs, and its id once it has ended, which also reaps it.
    // This needs start_copy to answer the id of a direct child of this process.
    if (::waitpid(*pid, &status, WNOHANG) == *pid) {
      // A child ended by a signal is shown the way shells do it: SIGKILL, signal 9, gives 128 + 9
      // = 137.
      return failure(
          "vyn started in the tray but ended at once (exit status " +
          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
          "); run `vyn` to see why");
    }
  }
  return failure("vyn was started in the tray but did not answer within " +
                 std::to_string(options_.start_wait_ms / 1000) + " s");
}

Outcome<cli::CommandReply> UnixCommandClient::call(std::string_view name, const Json& args) {
  auto connection = connect_to_copy();
  if (!connection) return failure(connection.error());
  const int socket = *connection;
  // A command may wait for a window or the disk; a minute is plenty.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // Wrapping both steps lets a failed send and a failed read pass the same close() below. The
  // minute began after connecting, so waiting for a new copy takes nothing from it.
  Outcome<std::string> line = [&]() -> Outcome<std::string> {
    if (auto sent = write_all(socket, cli::request_line(name, args), deadline); !sent) {
      return failure(sent.error());
    }
    return read_line(socket, shared::kMaxCommandRequestBytes, deadline);
  }();
  ::close(socket);
  return cli::reply_from_answer(line);
}

Outcome<pid_t> start_hidden_copy(const std::filesystem::path& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                     descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session cuts the copy off from the terminal, but it stays a child of this process, so
  // connect_to_copy() can wait for its id.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // argv points into this string, so it has to live until posix_spawn() has returned.
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--hidden"), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn() returns the error number itself, so errno is not consulted here.
  if (error != 0) return failure(path + ": " + os::error_text(error));
  return pid;
}

}  // namespace vyn
