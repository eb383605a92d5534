// The browser host's listening socket on 127.0.0.1. It accepts connections
// itself and hands each to the SoupServer, so that it can do what the
// server's own listener does not: cap the number of open connections, close a
// connection whose request has not arrived whole in time (idle and half-sent
// alike) or whose exchange has gone on too long, and keep accepting after the
// process ran short of descriptors (the server's listener stops for good at
// the first failed accept).
//
// Every connection carries one request (the host answers with
// "Connection: close"), so a message stands for its connection.
// Main-loop thread only.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vyn::host {

class ConnectionListener {
 public:
  struct Limits {
    // Connections open at once; at the cap, accepting waits for one to close.
    size_t max_connections = 128;
    // From accept until the request (head and body) has been read.
    std::chrono::milliseconds request_deadline{std::chrono::seconds(5)};
    // From accept until the answer has been written, for everything but an
    // event stream (a client that never reads its answer is let go).
    std::chrono::milliseconds exchange_deadline{std::chrono::minutes(2)};
    // How long accepting pauses after the process ran out of descriptors.
    std::chrono::milliseconds retry_after_shortage{std::chrono::milliseconds(200)};
  };

  // Listens on 127.0.0.1:`port` (0: a free port) and hands connections to
  // `server`. Fails with a text.
  static std::expected<std::unique_ptr<ConnectionListener>, std::string> listen(SoupServer* server,
                                                                                uint16_t port,
                                                                                Limits limits);
  ~ConnectionListener();
  ConnectionListener(const ConnectionListener&) = delete;
  ConnectionListener& operator=(const ConnectionListener&) = delete;

  uint16_t port() const { return port_; }
  size_t open_connections() const { return connections_.size(); }

  // The request of `message` has been read whole.
  void request_read(SoupServerMessage* message);
  // `message` became an event stream: it may stay open as long as it reads,
  // and its socket buffers little, so the host sees how far behind it is.
  void keep_open(SoupServerMessage* message);
  // Ends the connection of `message` in both directions; the server notices
  // at its next read or write and finishes the message.
  void drop(SoupServerMessage* message);
  // Takes the connection of `message` from the server, writes `response` (a
  // whole HTTP response) and closes it. Whatever the peer still sends is read
  // and dropped for a moment first, so closing does not reset the connection
  // before the peer has read the answer. False when the server would not let
  // go of the connection.
  bool answer_and_close(SoupServerMessage* message, std::string_view response);

  // Stops accepting. Open connections are left to the server.
  void close();

 private:
  struct Connection {
    ConnectionListener* owner = nullptr;
    std::string peer;           // "127.0.0.1:54321"
    GSocket* socket = nullptr;  // one reference: shut down on a deadline or a drop
    GObject* stream = nullptr;  // the server's, watched: it goes when the connection does
    guint deadline_source = 0;
    // An event stream: no deadline applies, whichever of the server's
    // signals about its request comes last.
    bool event_stream = false;
  };

  ConnectionListener(SoupServer* server, Limits limits) : server_(server), limits_(limits) {}

  static gboolean on_incoming(GSocket* socket, GIOCondition condition, gpointer self);
  static gboolean on_retry(gpointer self);
  static void on_stream_finalized(gpointer connection, GObject* stream);
  static gboolean on_deadline(gpointer connection);
  struct Closing;
  static gboolean on_closing_readable(GSocket* socket, GIOCondition condition, gpointer closing);
  static gboolean on_closing_timeout(gpointer closing);
  static void finish_closing(Closing* closing);

  void accept_pending();
  void start_watching();
  void stop_watching();
  void set_deadline(Connection& connection, std::chrono::milliseconds after);
  Connection* find(SoupServerMessage* message);

  SoupServer* server_;
  const Limits limits_;
  GSocket* socket_ = nullptr;
  uint16_t port_ = 0;
  GSource* watch_ = nullptr;
  guint retry_source_ = 0;
  bool closed_ = false;
  // In the order they were accepted.
  std::map<uint64_t, std::unique_ptr<Connection>> connections_;
  uint64_t next_id_ = 1;
};

}  // namespace vyn::host
