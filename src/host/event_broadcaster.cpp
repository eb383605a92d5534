#include "host/event_broadcaster.h"

#include <algorithm>

namespace vyn::host {

std::string format_event(std::string_view name, const Json& payload) {
  std::string text = "event: ";
  text += name;
  text += "\ndata: ";
  text += payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += "\n\n";
  return text;
}

EventBroadcaster::~EventBroadcaster() { close(); }

void EventBroadcaster::publish(std::string_view name, const Json& payload) {
  std::string text = format_event(name, payload);
  std::lock_guard lock(mutex_);
  if (closed_) return;
  pending_.push_back(std::move(text));
  if (flush_source_ == 0) flush_source_ = g_idle_add(&EventBroadcaster::on_flush, this);
}

gboolean EventBroadcaster::on_flush(gpointer self) {
  auto* broadcaster = static_cast<EventBroadcaster*>(self);
  {
    std::lock_guard lock(broadcaster->mutex_);
    broadcaster->flush_source_ = 0;
  }
  broadcaster->flush();
  return G_SOURCE_REMOVE;
}

void EventBroadcaster::flush() {
  std::vector<std::string> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(pending_);
  }
  if (events.empty()) return;
  std::string text;
  for (const std::string& event : events) text += event;
  write_to_clients(text);
}

void EventBroadcaster::write_to_clients(const std::string& text) {
  for (SoupServerMessage* client : clients_) {
    soup_message_body_append(soup_server_message_get_response_body(client), SOUP_MEMORY_COPY,
                             text.data(), text.size());
    soup_server_message_unpause(client);
  }
}

void EventBroadcaster::add_client(SoupServerMessage* message) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Content-Type", "text/event-stream");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  // The first bytes go out at once, so the client knows it is subscribed
  // before it sends its first command.
  static constexpr std::string_view kHello = ": subscribed\n\n";
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC,
                           kHello.data(), kHello.size());
  g_object_ref(message);
  g_signal_connect(message, "finished", G_CALLBACK(&EventBroadcaster::on_client_finished), this);
  clients_.push_back(message);
}

void EventBroadcaster::on_client_finished(SoupServerMessage* message, gpointer self) {
  auto* broadcaster = static_cast<EventBroadcaster*>(self);
  auto found = std::ranges::find(broadcaster->clients_, message);
  if (found == broadcaster->clients_.end()) return;
  broadcaster->clients_.erase(found);
  g_signal_handlers_disconnect_by_data(message, self);
  g_object_unref(message);
}

void EventBroadcaster::send_keep_alive() { write_to_clients(": keep-alive\n\n"); }

void EventBroadcaster::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
    if (flush_source_ != 0) g_source_remove(flush_source_);
    flush_source_ = 0;
  }
  for (SoupServerMessage* client : std::exchange(clients_, {})) {
    g_signal_handlers_disconnect_by_data(client, this);
    soup_message_body_complete(soup_server_message_get_response_body(client));
    soup_server_message_unpause(client);
    g_object_unref(client);
  }
}

}  // namespace vyn::host
