#include "host/connection_listener.h"

#include <sys/socket.h>

namespace vyn::host {
namespace {

// How many connections may wait in the kernel while the host is not accepting.
constexpr int kListenBacklog = 128;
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

}  // namespace

std::expected<std::unique_ptr<ConnectionListener>, std::string> ConnectionListener::listen(
    SoupServer* server, uint16_t port, Limits limits) {
  std::unique_ptr<ConnectionListener> listener(new ConnectionListener(server, limits));
  const auto failure = [port](GError* error) {
    std::string text = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                       (error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return std::unexpected(std::move(text));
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

void ConnectionListener::accept_pending() {
  while (!closed_) {
    if (connections_.size() >= limits_.max_connections) {
      // Resumed when a connection closes; meanwhile the kernel holds new ones.
      stop_watching();
      return;
    }
    GError* error = nullptr;
    GSocket* accepted = g_socket_accept(socket_, nullptr, &error);
    if (accepted == nullptr) {
      const bool would_block = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      const bool shortage = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES) ||
                            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE);
      g_clear_error(&error);
      if (would_block) return;
      if (shortage) {
        // The pending connection keeps the socket readable; waiting on it
        // would spin. Look again once descriptors may have been freed.
        stop_watching();
        if (retry_source_ == 0) {
          retry_source_ = g_timeout_add(static_cast<guint>(limits_.retry_after_shortage.count()),
                                        &ConnectionListener::on_retry, this);
        }
        return;
      }
      continue;  // the peer gave up before it was accepted: take the next
    }

    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    connection->socket = accepted;
    GSocketAddress* local = g_socket_get_local_address(accepted, nullptr);
    GSocketAddress* remote = g_socket_get_remote_address(accepted, nullptr);
    connection->peer = peer_of(remote);
    GSocketConnection* stream = g_socket_connection_factory_create_connection(accepted);
    connection->stream = G_OBJECT(stream);
    g_object_weak_ref(connection->stream, &ConnectionListener::on_stream_finalized,
                      connection.get());
    Connection& kept = *connection;
    connections_.emplace(next_id_++, std::move(connection));
    set_deadline(kept, limits_.request_deadline);
    if (!soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, nullptr)) {
      g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
    }
    g_object_unref(stream);
    if (local != nullptr) g_object_unref(local);
    if (remote != nullptr) g_object_unref(remote);
  }
}

void ConnectionListener::on_stream_finalized(gpointer data, GObject*) {
  auto* connection = static_cast<Connection*>(data);
  ConnectionListener* listener = connection->owner;
  if (connection->deadline_source != 0) g_source_remove(connection->deadline_source);
  g_object_unref(connection->socket);
  std::erase_if(listener->connections_,
                [connection](const auto& entry) { return entry.second.get() == connection; });
  if (listener->watch_ == nullptr && listener->retry_source_ == 0 && !listener->closed_) {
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
  g_socket_shutdown(connection->socket, TRUE, TRUE, nullptr);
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

void ConnectionListener::request_read(SoupServerMessage* message) {
  // The server runs the handler, which may make the request an event stream,
  // before the host hears that the body was read.
  Connection* connection = find(message);
  if (connection != nullptr && !connection->event_stream) {
    set_deadline(*connection, limits_.exchange_deadline);
  }
}

void ConnectionListener::keep_open(SoupServerMessage* message) {
  Connection* connection = find(message);
  if (connection == nullptr) return;
  connection->event_stream = true;
  if (connection->deadline_source != 0) g_source_remove(connection->deadline_source);
  connection->deadline_source = 0;
  // What a stream has not taken yet stays with the host, which bounds it and
  // sees when it stops moving, instead of megabytes of it vanishing into the
  // kernel's growing buffer.
  g_socket_set_option(connection->socket, SOL_SOCKET, SO_SNDBUF, kStreamSendBuffer, nullptr);
}

void ConnectionListener::drop(SoupServerMessage* message) {
  if (Connection* connection = find(message)) {
    g_socket_shutdown(connection->socket, TRUE, TRUE, nullptr);
  }
}

// A connection taken from the server to be answered and closed.
struct ConnectionListener::Closing {
  GIOStream* stream = nullptr;  // one reference: closing it closes the socket
  GSocket* socket = nullptr;    // one reference
  GSource* readable = nullptr;
  guint timeout_source = 0;
};

bool ConnectionListener::answer_and_close(SoupServerMessage* message, std::string_view response) {
  Connection* connection = find(message);
  if (connection == nullptr) return false;
  GIOStream* stream = soup_server_message_steal_connection(message);
  if (stream == nullptr) return false;
  auto* closing = new Closing{stream, G_SOCKET(g_object_ref(connection->socket))};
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
