// The command line's channel on Linux: a Unix socket only this user can
// reach, in $XDG_RUNTIME_DIR (which must be this user's and closed to
// others), named after the data folder, so `vyn <verb>` reaches the copy
// that runs on the same data. The socket itself is mode 0600, and each side
// checks the other's user id from the kernel (SO_PEERCRED): a client of
// another user is answered "refused" and nothing runs, and a client never
// talks to a socket another user made.
//
// UnixCommandServer serves one connection at a time on a thread of its own,
// which sleeps in poll() while no client comes (no wake-ups when idle): one
// request line in, one answer line out, each within a time limit.
// UnixCommandClient connects once per command and starts the desktop
// application, hidden in the tray, when no copy answers.
//
// Thread-safe.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "cli/command_client.h"
#include "platform/shared/command_channel.h"

namespace vyn {

// $XDG_RUNTIME_DIR/vyn-<16 hex digits of the data folder's hash>.socket.
// Fails with a text when XDG_RUNTIME_DIR is unset, not absolute, not this
// user's or open to others.
Outcome<std::filesystem::path> command_socket_path(const std::filesystem::path& data_folder);

// The data folder a copy started here would use (the XDG location, or
// ".vyn_data" in the working directory).
std::filesystem::path desktop_data_folder();

class UnixCommandServer {
 public:
  // Binds `socket` (a stale socket file left there is replaced: the caller
  // holds the data folder, so no live copy owns it) and starts serving.
  static Outcome<std::unique_ptr<UnixCommandServer>> open(const std::filesystem::path& socket,
                                                          shared::CommandRunner runner);
  ~UnixCommandServer();  // stops serving, waits for a command under way, removes the socket
  UnixCommandServer(const UnixCommandServer&) = delete;
  UnixCommandServer& operator=(const UnixCommandServer&) = delete;

 private:
  UnixCommandServer(std::filesystem::path socket, int listener, int stop_reader, int stop_writer,
                    shared::CommandRunner runner);
  void serve();
  void answer(int client);

  const std::filesystem::path socket_;
  const int listener_;
  const int stop_reader_;  // readable once the server is to stop
  const int stop_writer_;
  const shared::CommandRunner runner_;
  std::thread thread_;
};

class UnixCommandClient final : public cli::CommandClient {
 public:
  struct Options {
    std::filesystem::path socket;
    // Starts the desktop application hidden; answers its process id. Empty:
    // never start one.
    std::function<Outcome<pid_t>()> start_copy;
    // How long a copy just started may take to answer.
    int start_wait_ms = 30'000;
  };
  explicit UnixCommandClient(Options options) : options_(std::move(options)) {}

  Outcome<cli::CommandReply> call(std::string_view name, const Json& args) override;

 private:
  // A connected socket to a copy of this user, starting one when none runs.
  Outcome<int> connect_to_copy();

  Options options_;
  bool started_ = false;
};

// Starts `program` --hidden in a session of its own, its standard streams on
// /dev/null, so it outlives the command line and never writes to its terminal.
Outcome<pid_t> start_hidden_copy(const std::filesystem::path& program);

}  // namespace vyn
