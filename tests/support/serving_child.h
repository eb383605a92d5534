// Test harness for the browser host: runs the real `vyn --serve` as a child
// process over a temporary data folder and talks to it with a minimal HTTP
// client over plain sockets. Used from one test thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace vyn::host::testing {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  Json json() const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request on its own connection ("Connection: close"), read to the end.
// A "Host" among `headers` replaces the default "127.0.0.1:PORT".
HttpReply http_request(int port, const std::string& method, const std::string& target,
                       const Headers& headers = {}, const std::string& body = "");

// An open `/events` connection. Reads what the host has written so far.
class EventStream {
 public:
  EventStream(int port, const std::string& target, const Headers& headers = {});
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // Everything received so far, waiting at most `wait` for more to arrive.
  const std::string& received(std::chrono::milliseconds wait);
  // Waits (bounded) until `text` has been received; false when it never came.
  bool wait_for(const std::string& text);
  // The stream's status line and headers arrived and it is open.
  bool subscribed();

 private:
  int socket_ = -1;
  std::string received_;
};

// A bare connection to the host for requests no well-behaved client sends:
// half-sent, oversized, never read. Sends ignore a connection the host has
// already closed.
class RawConnection {
 public:
  // `receive_buffer` > 0 shrinks the socket's receive buffer (before
  // connecting), so a reader that never reads stalls the host quickly.
  explicit RawConnection(int port, int receive_buffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the host has stopped taking data.
  bool send(const std::string& data);
  // Reads until the host closes the connection or `patience` ends.
  std::string read_to_end(std::chrono::milliseconds patience);
  // Waits (bounded) for the host to close the connection, reading and
  // dropping what arrives; true when it did.
  bool closed_by_host(std::chrono::milliseconds patience);

 private:
  int socket_ = -1;
};

// The parsed form of what a connection received.
HttpReply parse_http_reply(const std::string& raw);

class ServingChild {
 public:
  // Starts `vyn --serve` with XDG_DATA_HOME = `data_home` and waits for its
  // ready line (or its exit).
  explicit ServingChild(const std::filesystem::path& data_home,
                        const std::vector<std::string>& extra_args = {});
  ~ServingChild();  // a child still running is killed

  const std::string& ready_line() const { return ready_line_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  Headers auth() const { return {{"X-Vyn-Token", token_}}; }
  pid_t pid() const { return pid_; }

  // POST /invoke/NAME with the token; answers the reply.
  HttpReply invoke(const std::string& command, const Json& args = Json::object()) const;
  HttpReply post(const std::string& path, const std::string& body) const;
  HttpReply get(const std::string& path) const;

  // Waits (bounded) for the child to end; its exit status, or nullopt when it
  // was killed by a signal or did not end.
  std::optional<int> wait_for_exit();
  std::string standard_error();
  // The child's resident memory in KiB (VmRSS), 0 when it cannot be read.
  size_t resident_kib() const;

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::filesystem::path stderr_file_;
  std::string ready_line_;
  int port_ = 0;
  std::string token_;
  bool reaped_ = false;
};

}  // namespace vyn::host::testing
