#include "host/connection_listener.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "platform/linux/glib_error.h"

namespace vyn::host {
namespace {

// How many connections may wait in the kernel while the host is not
// accepting (the kernel holds it to net.core.somaxconn, 4096 by default): a
// burst of connections waits there instead of having its openings dropped
// and sent again a second later.
constexpr int kListenBacklog = 4096;
// Connections accepted in one go, before the main loop reads what came on
// them; also how many are let go at once to make room.
constexpr size_t kAcceptBatch = 64;
// Descriptors always left to the rest of the program: at least this many,
// and an eighth of the limit.
constexpr rlim_t kReservedDescriptors = 128;
constexpr size_t kFewestConnections = 8;
// The kernel's send buffer of an event stream (it doubles the figure).
constexpr int kStreamSendBuffer = 128 * 1024;
// How long a refused request's connection is drained before it is closed.
constexpr guint kLingerMs = 2000;

std::string peer_of(GSocketAddress* address) {
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
  auto* inet = G_INET_SOCKET_ADDRESS(address);
  gchar* ip = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
  std::string peer = std::string(ip) + ":" + std::to_string(g_inet_socket_address_get_port(inet));
  g_free(ip);
  return peer;
}

gint64 microseconds(std::chrono::milliseconds duration) {
  return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

// At most `most`, and never so many that connections could take the
// descriptors the rest of the program needs.
size_t connections_the_descriptors_allow(size_t most) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most;
  const rlim_t reserved = std::max(kReservedDescriptors, limit.rlim_cur / 8);
  if (limit.rlim_cur < reserved + kFewestConnections) return std::min(most, kFewestConnections);
  return std::min(most, static_cast<size_t>(limit.rlim_cur - reserved));
}

}  // namespace

ConnectionListener::ConnectionListener(SoupServer* server, Limits limits)
    : server_(server),
      limits_(limits),
      connection_budget_(
          std::max<size_t>(1, connections_the_descriptors_allow(limits.max_connections))),
      stream_budget_(std::min(limits.max_event_streams, connection_budget_ / 2)) {}

// A connection taken from the server to be answered and closed.
struct ConnectionListener::Closing {
  GIOStream* stream = nullptr;       // one reference: closing it closes the socket
  GSocket* socket = nullptr;         // one reference
  Connection* connection = nullptr;  // while the listener still knows it
  GSource* readable = nullptr;
  guint timeout_source = 0;
};

std::expected<std::unique_ptr<ConnectionListener>, std::string> ConnectionListener::listen(
    SoupServer* server, uint16_t port, Limits limits) {
  std::unique_ptr<ConnectionListener> listener(new ConnectionListener(server, limits));
  const auto failure = [port](GError* error) {
    return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                           take_error_text(error));
  };
  GError* error = nullptr;
  listener->socket_ =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (listener->socket_ == nullptr) return failure(error);
  g_socket_set_blocking(listener->socket_, FALSE);
  g_socket_set_listen_backlog(listener->socket_, kListenBacklog);

  // Loopback only: the host hands out the core of a desktop application and
  // must never be reachable from another machine.
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  const bool bound = g_socket_bind(listener->socket_, address, TRUE, &error) &&
                     g_socket_listen(listener->socket_, &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!bound) return failure(error);

  GSocketAddress* local = g_socket_get_local_address(listener->socket_, &error);
  if (local == nullptr) return failure(error);
  listener->port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
  g_object_unref(local);
  listener->start_watching();
  return listener;
}

ConnectionListener::~ConnectionListener() {
  close();
  // The server may finish connections after this object is gone.
  for (auto& [id, connection] : connections_) {
    if (connection->deadline_source != 0) g_source_remove(connection->deadline_source);
    if (connection->closing != nullptr) connection->closing->connection = nullptr;
    if (connection->stream != nullptr) {
      g_object_weak_unref(connection->stream, &ConnectionListener::on_stream_finalized,
                          connection.get());
    }
    g_object_unref(connection->socket);
  }
  connections_.clear();
}

void ConnectionListener::close() {
  if (closed_) return;
  closed_ = true;
  stop_watching();
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retry_source_ = 0;
  if (socket_ != nullptr) {
    g_socket_close(socket_, nullptr);
    g_object_unref(socket_);
    socket_ = nullptr;
  }
}

void ConnectionListener::start_watching() {
  if (watch_ != nullptr || closed_) return;
  watch_ = g_socket_create_source(socket_, G_IO_IN, nullptr);
  g_source_set_callback(watch_, G_SOURCE_FUNC(&ConnectionListener::on_incoming), this, nullptr);
  g_source_attach(watch_, nullptr);
}

void ConnectionListener::stop_watching() {
  if (watch_ == nullptr) return;
  g_source_destroy(watch_);
  g_source_unref(watch_);
  watch_ = nullptr;
}

gboolean ConnectionListener::on_incoming(GSocket*, GIOCondition, gpointer self) {
  static_cast<ConnectionListener*>(self)->accept_pending();
  return G_SOURCE_CONTINUE;
}

gboolean ConnectionListener::on_retry(gpointer self) {
  auto* listener = static_cast<ConnectionListener*>(self);
  listener->retry_source_ = 0;
  listener->start_watching();
  listener->accept_pending();
  return G_SOURCE_REMOVE;
}

void ConnectionListener::look_again_after(std::chrono::milliseconds delay) {
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retry_source_ = g_timeout_add(static_cast<guint>(std::max<int64_t>(delay.count(), 1)),
                                &ConnectionListener::on_retry, this);
}

void ConnectionListener::accept_pending() {
  if (closed_ || accepting_) return;
  accepting_ = true;
  // Called with the socket watched. A batch at a time: the main loop reads
  // what came on the connections taken so far before it takes more.
  for (size_t taken = 0; taken < kAcceptBatch && !closed_; ++taken) {
    if (connections_.size() >= connection_budget_ && !room_for_one_more()) break;
    GError* error = nullptr;
    GSocket* accepted = g_socket_accept(socket_, nullptr, &error);
    if (accepted == nullptr) {
      const bool would_block = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      const bool shortage = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES) ||
                            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE);
      g_clear_error(&error);
      if (would_block) break;
      if (shortage) {
        // The pending connection keeps the socket readable; waiting on it
        // would spin. Connections that may give way free their descriptors;
        // look again once descriptors may have been freed.
        stop_watching();
        make_room(kAcceptBatch);
        look_again_after(limits_.retry_after_shortage);
        break;
      }
      continue;  // the peer gave up before it was accepted: take the next
    }
    adopt(accepted);
  }
  accepting_ = false;
}

bool ConnectionListener::room_for_one_more() {
  // Nobody is waiting: the watch tells of the next one.
  if (g_socket_condition_check(socket_, G_IO_IN) == 0) return false;
  if (leaving_ < kAcceptBatch) make_room(kAcceptBatch - leaving_);
  // An answered connection closes at once.
  if (connections_.size() < connection_budget_) return true;
  // The others go once the server notices (on_stream_finalized resumes
  // accepting then); meanwhile the socket stays readable, and watching it
  // would spin. Connections that have just come may give way a moment
  // later.
  stop_watching();
  look_again_after(std::max(limits_.give_way_after / 5, std::chrono::milliseconds(10)));
  return false;
}

bool ConnectionListener::may_give_way(const Connection& connection, gint64 now) const {
  if (connection.leaving || connection.token_shown || connection.event_stream) return false;
  // Answered already: it lingers only for its peer to read the answer.
  if (connection.closing != nullptr) return true;
  if (now - connection.accepted_at < microseconds(limits_.give_way_after)) return false;
  // What it sent and the server has not read yet is the host's delay, not
  // the client's.
  return g_socket_get_available_bytes(connection.socket) <= 0;
}

size_t ConnectionListener::make_room(size_t count) {
  const gint64 now = g_get_monotonic_time();
  std::vector<uint64_t> chosen;
  for (const auto& [id, connection] : connections_) {
    if (chosen.size() >= count) break;
    if (may_give_way(*connection, now)) chosen.push_back(id);
  }
  // Letting one go may end it at once and take it out of the map.
  for (uint64_t id : chosen) {
    if (auto found = connections_.find(id); found != connections_.end()) let_go(*found->second);
  }
  return chosen.size();
}

void ConnectionListener::let_go(Connection& connection) {
  if (connection.leaving) return;
  connection.leaving = true;
  ++leaving_;
  if (connection.deadline_source != 0) g_source_remove(connection.deadline_source);
  connection.deadline_source = 0;
  // Nothing more is said on it: closing it resets it, so it leaves no
  // TIME_WAIT behind (a crowd that is let go and reconnects at once left
  // thousands a second, each held by the kernel for a minute).
  const linger reset{1, 0};
  ::setsockopt(g_socket_get_fd(connection.socket), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  if (connection.closing != nullptr) {
    // Ours alone: closed now, which may end `connection` too.
    finish_closing(connection.closing);
    return;
  }
  // The server notices at its next read or write and lets go of it.
  g_socket_shutdown(connection.socket, TRUE, TRUE, nullptr);
}

void ConnectionListener::adopt(GSocket* accepted) {
  auto connection = std::make_unique<Connection>();
  connection->owner = this;
  connection->id = next_id_++;
  connection->socket = accepted;
  connection->accepted_at = g_get_monotonic_time();
  GSocketAddress* local = g_socket_get_local_address(accepted, nullptr);
  GSocketAddress* remote = g_socket_get_remote_address(accepted, nullptr);
  connection->peer = peer_of(remote);
  GSocketConnection* stream = g_socket_connection_factory_create_connection(accepted);
  connection->stream = G_OBJECT(stream);
  g_object_weak_ref(connection->stream, &ConnectionListener::on_stream_finalized, connection.get());
  Connection& kept = *connection;
  connections_.emplace(kept.id, std::move(connection));
  set_deadline(kept, limits_.request_deadline);
  if (!soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, nullptr)) {
    g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
  }
  g_object_unref(stream);
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
}

void ConnectionListener::on_stream_finalized(gpointer data, GObject*) {
  auto* connection = static_cast<Connection*>(data);
  ConnectionListener* listener = connection->owner;
  if (connection->deadline_source != 0) g_source_remove(connection->deadline_source);
  if (connection->closing != nullptr) connection->closing->connection = nullptr;
  g_object_unref(connection->socket);
  if (connection->leaving) --listener->leaving_;
  if (connection->event_stream) --listener->streams_;
  listener->connections_.erase(connection->id);
  // A place is free: take whoever waits for it.
  if (listener->watch_ == nullptr && !listener->closed_ && !listener->accepting_) {
    if (listener->retry_source_ != 0) g_source_remove(listener->retry_source_);
    listener->retry_source_ = 0;
    listener->start_watching();
    listener->accept_pending();
  }
}

void ConnectionListener::set_deadline(Connection& connection, std::chrono::milliseconds after) {
  if (connection.deadline_source != 0) g_source_remove(connection.deadline_source);
  connection.deadline_source = g_timeout_add(static_cast<guint>(after.count()),
                                             &ConnectionListener::on_deadline, &connection);
}

gboolean ConnectionListener::on_deadline(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->deadline_source = 0;
  connection->owner->let_go(*connection);
  return G_SOURCE_REMOVE;
}

ConnectionListener::Connection* ConnectionListener::find(SoupServerMessage* message) {
  const std::string peer = peer_of(soup_server_message_get_remote_address(message));
  if (peer.empty()) return nullptr;
  // The newest first: an older entry with the same peer can only be a
  // connection the server has let go of but not yet released.
  for (auto entry = connections_.rbegin(); entry != connections_.rend(); ++entry) {
    if (entry->second->peer == peer) return entry->second.get();
  }
  return nullptr;
}

void ConnectionListener::token_shown(SoupServerMessage* message) {
  if (Connection* connection = find(message)) connection->token_shown = true;
}

void ConnectionListener::request_read(SoupServerMessage* message) {
  // The server runs the handler, which may make the request an event stream,
  // before the host hears that the body was read.
  Connection* connection = find(message);
  if (connection != nullptr && !connection->event_stream) {
    set_deadline(*connection, limits_.exchange_deadline);
  }
}

bool ConnectionListener::keep_open(SoupServerMessage* message) {
  Connection* connection = find(message);
  if (connection == nullptr) return false;
  if (!connection->event_stream) {
    if (streams_ >= stream_budget_) return false;
    connection->event_stream = true;
    ++streams_;
  }
  if (connection->deadline_source != 0) g_source_remove(connection->deadline_source);
  connection->deadline_source = 0;
  // What a stream has not taken yet stays with the host, which bounds it and
  // sees when it stops moving, instead of megabytes of it vanishing into the
  // kernel's growing buffer.
  g_socket_set_option(connection->socket, SOL_SOCKET, SO_SNDBUF, kStreamSendBuffer, nullptr);
  return true;
}

void ConnectionListener::drop(SoupServerMessage* message) {
  if (Connection* connection = find(message)) let_go(*connection);
}

bool ConnectionListener::answer_and_close(SoupServerMessage* message, std::string_view response) {
  Connection* connection = find(message);
  if (connection == nullptr) return false;
  GIOStream* stream = soup_server_message_steal_connection(message);
  if (stream == nullptr) return false;
  auto* closing = new Closing{stream, G_SOCKET(g_object_ref(connection->socket)), connection};
  connection->closing = closing;
  // Nothing has been written on this connection yet, so a short answer fits
  // in the socket's buffer at once.
  g_socket_send(closing->socket, response.data(), response.size(), nullptr, nullptr);
  g_socket_shutdown(closing->socket, FALSE, TRUE, nullptr);
  closing->readable = g_socket_create_source(closing->socket, G_IO_IN, nullptr);
  g_source_set_callback(closing->readable, G_SOURCE_FUNC(&ConnectionListener::on_closing_readable),
                        closing, nullptr);
  g_source_attach(closing->readable, nullptr);
  closing->timeout_source =
      g_timeout_add(kLingerMs, &ConnectionListener::on_closing_timeout, closing);
  return true;
}

gboolean ConnectionListener::on_closing_readable(GSocket* socket, GIOCondition, gpointer data) {
  auto* closing = static_cast<Closing*>(data);
  char discarded[16 * 1024];
  for (int round = 0; round < 16; ++round) {
    GError* error = nullptr;
    const gssize got =
        g_socket_receive_with_blocking(socket, discarded, sizeof discarded, FALSE, nullptr, &error);
    const bool would_block = got < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_clear_error(&error);
    if (would_block) return G_SOURCE_CONTINUE;
    if (got <= 0) {
      // The peer has read the answer and closed, or the connection failed.
      g_source_unref(closing->readable);
      closing->readable = nullptr;
      finish_closing(closing);
      return G_SOURCE_REMOVE;
    }
  }
  return G_SOURCE_CONTINUE;
}

gboolean ConnectionListener::on_closing_timeout(gpointer data) {
  auto* closing = static_cast<Closing*>(data);
  closing->timeout_source = 0;
  finish_closing(closing);
  return G_SOURCE_REMOVE;
}

void ConnectionListener::finish_closing(Closing* closing) {
  if (closing->connection != nullptr) closing->connection->closing = nullptr;
  if (closing->readable != nullptr) {
    g_source_destroy(closing->readable);
    g_source_unref(closing->readable);
  }
  if (closing->timeout_source != 0) g_source_remove(closing->timeout_source);
  g_io_stream_close(closing->stream, nullptr, nullptr);
  g_object_unref(closing->stream);
  g_socket_close(closing->socket, nullptr);
  g_object_unref(closing->socket);
  delete closing;
}

}  // namespace vyn::host
