// The browser host's listening socket on 127.0.0.1. It accepts connections
// itself and hands each to the SoupServer, so that it can do what the
// server's own listener does not: keep connections from taking the
// descriptors the rest of the program needs, close a connection whose
// request has not arrived whole in time (idle and half-sent alike) or whose
// exchange has gone on too long, and keep accepting after the process ran
// short of descriptors (the server's listener stops for good at the first
// failed accept).
//
// Anyone on this machine, a page in the user's browser included, can open
// connections to the host, but only the host's own pages know the token. So
// the connection budget never makes a request with the token wait for
// connections that have not shown it: when the budget is spent and a new
// connection is waiting, the oldest of those (idle, half-sent, answered and
// lingering, fetching an embedded file) gives way. Event streams, which
// live as long as their page, have a budget of their own within it.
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
    // Connections open at once, fewer when the process may open few
    // descriptors: a part of the soft RLIMIT_NOFILE, as it is when listening
    // starts, is always left to the rest of the program (data files, the
    // notes folder's watch).
    size_t max_connections = 1024;
    // Event streams open at once, at most half the connections; a stream
    // beyond them is answered 503.
    size_t max_event_streams = 256;
    // At the cap, a connection that has not shown the token gives way once
    // it has been open this long and the host has read all it sent (a
    // client that has just connected is still sending its request).
    std::chrono::milliseconds give_way_after{std::chrono::milliseconds(250)};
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

  // The head of `message` carried the right token: its connection never
  // gives way to make room.
  void token_shown(SoupServerMessage* message);
  // The request of `message` has been read whole.
  void request_read(SoupServerMessage* message);
  // Makes `message` an event stream: it may stay open as long as it reads,
  // and its socket buffers little, so the host sees how far behind it is.
  // False when the streams' budget is spent (the connection is then left as
  // it was).
  bool keep_open(SoupServerMessage* message);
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
  struct Closing;
  struct Connection {
    ConnectionListener* owner = nullptr;
    uint64_t id = 0;
    std::string peer;           // "127.0.0.1:54321"
    GSocket* socket = nullptr;  // one reference: shut down on a deadline or a drop
    GObject* stream = nullptr;  // the server's, watched: it goes when the connection does
    gint64 accepted_at = 0;     // monotonic µs
    guint deadline_source = 0;
    // Taken from the server, answered and being closed.
    Closing* closing = nullptr;
    // Its head carried the right token.
    bool token_shown = false;
    // An event stream: no deadline applies, whichever of the server's
    // signals about its request comes last.
    bool event_stream = false;
    // Shut down by the host; it goes once the server notices.
    bool leaving = false;
  };

  ConnectionListener(SoupServer* server, Limits limits);

  static gboolean on_incoming(GSocket* socket, GIOCondition condition, gpointer self);
  static gboolean on_retry(gpointer self);
  static void on_stream_finalized(gpointer connection, GObject* stream);
  static gboolean on_deadline(gpointer connection);
  static gboolean on_closing_readable(GSocket* socket, GIOCondition condition, gpointer closing);
  static gboolean on_closing_timeout(gpointer closing);
  static void finish_closing(Closing* closing);

  void accept_pending();
  void adopt(GSocket* accepted);
  // The budget is spent: makes room if someone is waiting to be accepted.
  // False when there is no room yet (accepting then resumes by itself).
  bool room_for_one_more();
  // Closes up to `count` of the oldest connections that have not shown the
  // token and may give way; how many it closed.
  size_t make_room(size_t count);
  bool may_give_way(const Connection& connection, gint64 now) const;
  // Shuts `connection` down in both directions.
  void let_go(Connection& connection);
  void look_again_after(std::chrono::milliseconds delay);
  void start_watching();
  void stop_watching();
  void set_deadline(Connection& connection, std::chrono::milliseconds after);
  Connection* find(SoupServerMessage* message);

  SoupServer* server_;
  const Limits limits_;
  const size_t connection_budget_;
  const size_t stream_budget_;
  GSocket* socket_ = nullptr;
  uint16_t port_ = 0;
  GSource* watch_ = nullptr;
  guint retry_source_ = 0;
  bool closed_ = false;
  // Inside accept_pending: a connection that goes meanwhile does not start
  // another round.
  bool accepting_ = false;
  // By id, which is the order they were accepted in.
  std::map<uint64_t, std::unique_ptr<Connection>> connections_;
  uint64_t next_id_ = 1;
  size_t leaving_ = 0;  // connections_ with `leaving`
  size_t streams_ = 0;  // connections_ with `event_stream`
};

}  // namespace vyn::host
