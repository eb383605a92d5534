/*
 * Queues events from publishing threads and streams them to connected clients, holding answers
 * back until the events before them are written. publish() fills pending_ under mutex_ and
 * schedules an idle callback; on_flush() or after_delivery() then drains the queue through
 * write_to_clients(). An append raises a client's handed count and a wrote-chunk signal its
 * written count; stall checks and waiters rest on comparing the two. The client and waiter lists
 * have no lock, so code that touches them must stay on the main-loop thread.
 */
#include "host/event_broadcaster.h"

#include <algorithm>

namespace vyn::host {

namespace {

// The closing blank line ends the event, so several can share one buffer. The name goes out as
// given and must hold no line break, which would end its field.
void append_event(std::string& out, std::string_view name, const CompactJson& payload) {
  const std::string& data = payload.text();
  out += "event: ";
  out += name;
  out += "\ndata: ";
  out += data;
  out += "\n\n";
}

}  // namespace

std::string format_event(std::string_view name, const CompactJson& payload) {
  std::string text;
  append_event(text, name, payload);
  return text;
}

EventBroadcaster::~EventBroadcaster() { close(); }

void EventBroadcaster::publish(std::string_view name, const CompactJson& payload) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  // Written at delivery, and only if a client is there to take it.
  pending_.push_back({std::string(name), payload});
  // One idle source serves a whole burst: while flush_source_ is nonzero, later events only join
  // the queue.
  if (flush_source_ == 0) flush_source_ = g_idle_add(&EventBroadcaster::on_flush, this);
}

gboolean EventBroadcaster::on_flush(gpointer self) {
  auto* broadcaster = static_cast<EventBroadcaster*>(self);
  {
    std::lock_guard lock(broadcaster->mutex_);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first. An event published
    // during the flush then schedules a new callback instead of relying on this one.
    broadcaster->flush_source_ = 0;
  }
  broadcaster->flush();
  return G_SOURCE_REMOVE;
}

void EventBroadcaster::flush() {
  std::vector<Pending> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(pending_);
  }
  // With no client the events just taken are discarded; a stream added later starts with what
  // comes after.
  if (events.empty() || clients_.empty()) return;
  std::string text;
  for (const Pending& event : events) append_event(text, event.name, event.payload);
  write_to_clients(text);
}

// With written equal to handed a stream is idle, not stalled, however old last_progress is. The
// monotonic clock counts microseconds, so the 2000 ms limit compares as 2,000,000.
bool EventBroadcaster::stalled(const Client& client, gint64 now) {
  return client.written < client.handed &&
         now - client.last_progress >=
             std::chrono::duration_cast<std::chrono::microseconds>(kStalledAfter).count();
}

void EventBroadcaster::write_to_clients(const std::string& text) {
  // Dropping erases from clients_, which would upset the loop over it, so it waits until
  // afterwards.
  std::vector<SoupServerMessage*> behind;
  const gint64 now = g_get_monotonic_time();
  for (Client& client : clients_) {
    // Checked before appending: with 3 MiB waiting, a text of exactly 1 MiB still fits and one
    // byte more drops the stream.
    if (client.backlog_bytes + text.size() > kMaxBacklogBytes || stalled(client, now)) {
      behind.push_back(client.message);
      continue;
    }
    // A stream that had taken everything starts its stall clock now, not at
    // its last write, which may be long ago for a stream that was idle.
    if (client.written >= client.handed) client.last_progress = now;
    soup_message_body_append(soup_server_message_get_response_body(client.message),
                             SOUP_MEMORY_COPY, text.data(), text.size());
    ++client.handed;
    client.unwritten.push_back(text.size());
    client.backlog_bytes += text.size();
    // libsoup pauses a chunked response when it runs out of chunks, so an append has to resume it.
    soup_server_message_unpause(client.message);
  }
  for (SoupServerMessage* message : behind) drop_client(message);
  if (!behind.empty()) release_waiters(Waiters::Satisfied);
}

void EventBroadcaster::on_drop(std::function<void(SoupServerMessage*)> drop) {
  drop_ = std::move(drop);
}

// Handlers go before drop_ runs, so ending the connection cannot come back through
// on_client_finished(). The reference goes last because drop_ still uses the message. Releasing
// waiters is left to the caller, after its whole batch of drops.
void EventBroadcaster::drop_client(SoupServerMessage* message) {
  auto found = std::ranges::find(clients_, message, &Client::message);
  if (found == clients_.end()) return;
  clients_.erase(found);
  g_signal_handlers_disconnect_by_data(message, this);
  // The server still holds the message; ending the connection makes it
  // notice at its next write and let go.
  if (drop_) drop_(message);
  g_object_unref(message);
}

EventBroadcaster::Client* EventBroadcaster::find_client(SoupServerMessage* message) {
  auto found = std::ranges::find(clients_, message, &Client::message);
  return found == clients_.end() ? nullptr : &*found;
}

// A stream that is gone counts as delivered, so a closed tab cannot hold an answer back.
bool EventBroadcaster::delivered(const Waiter& waiter) {
  return std::ranges::all_of(waiter.until, [this](const auto& entry) {
    const Client* client = find_client(entry.first);
    return client == nullptr || client->written >= entry.second;
  });
}

bool EventBroadcaster::all_delivered() const {
  return std::ranges::all_of(clients_,
                             [](const Client& client) { return client.written >= client.handed; });
}

void EventBroadcaster::after_delivery(std::function<void()> then) {
  // Queued events must be handed over first, or the counts taken below would miss them.
  flush();
  Waiter waiter;
  for (const Client& client : clients_) {
    if (client.written < client.handed && !client.waited_out) {
      // The target is fixed now: at 7 handed and 5 written the wait ends at 7, even if more chunks
      // follow.
      waiter.until[client.message] = client.handed;
    }
  }
  if (waiter.until.empty()) {
    then();
    return;
  }
  waiter.then = std::move(then);
  waiter.id = next_waiter_++;
  // The tag names the waiter by id, so the timeout can look it up afresh. GLib deletes the tag
  // when the source ends, fired or removed.
  waiter.timeout_source =
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(patience_.count()),
                         &EventBroadcaster::on_waiter_timeout, new TimeoutTag{this, waiter.id},
                         [](gpointer tag) { delete static_cast<TimeoutTag*>(tag); });
  waiters_.push_back(std::move(waiter));
}

void EventBroadcaster::release_waiters(Waiters which) {
  std::vector<std::function<void()>> ready;
  for (auto waiter = waiters_.begin(); waiter != waiters_.end();) {
    if (which == Waiters::Every || delivered(*waiter)) {
      if (waiter->timeout_source != 0) g_source_remove(waiter->timeout_source);
      ready.push_back(std::move(waiter->then));
      waiter = waiters_.erase(waiter);
    } else {
      ++waiter;
    }
  }
  // Run after the list is settled: a `then` may add a new waiter.
  for (auto& then : ready) then();
}

gboolean EventBroadcaster::on_waiter_timeout(gpointer data) {
  const auto* tag = static_cast<TimeoutTag*>(data);
  EventBroadcaster* broadcaster = tag->broadcaster;
  auto& waiters = broadcaster->waiters_;
  auto found = std::ranges::find(waiters, tag->waiter, &Waiter::id);
  if (found != waiters.end()) {
    // The streams that kept the answer waiting are not waited for again
    // until they catch up; one that has stalled is dropped.
    std::vector<SoupServerMessage*> behind;
    const gint64 now = g_get_monotonic_time();
    for (const auto& [message, until] : found->until) {
      Client* client = broadcaster->find_client(message);
      if (client == nullptr || client->written >= until) continue;
      client->waited_out = true;
      if (stalled(*client, now)) behind.push_back(message);
    }
    found->timeout_source = 0;  // this very source, ending now
    // The waiter leaves the list before its callback runs, since that callback may add or release
    // waiters.
    std::function<void()> then = std::move(found->then);
    waiters.erase(found);
    for (SoupServerMessage* message : behind) broadcaster->drop_client(message);
    then();
    broadcaster->release_waiters(Waiters::Satisfied);
  }
  return G_SOURCE_REMOVE;
}

void EventBroadcaster::add_client(SoupServerMessage* message) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Content-Type", "text/event-stream");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  // Written text is let go at once instead of being kept for the life of
  // the stream.
  soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
  // The first bytes go out at once, so the client knows it is subscribed
  // before it sends its first command.
  static constexpr std::string_view kHello = ": subscribed\n\n";
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC,
                           kHello.data(), kHello.size());
  g_object_ref(message);
  g_signal_connect(message, "finished", G_CALLBACK(&EventBroadcaster::on_client_finished), this);
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(&EventBroadcaster::on_chunk_written), this);
  // The hello is already one chunk, so counting starts at 1 handed, 0 written and 14 bytes of
  // backlog; without it later counts would be off by one.
  clients_.push_back({message, 1, 0, {kHello.size()}, kHello.size(), g_get_monotonic_time()});
}

void EventBroadcaster::on_chunk_written(SoupServerMessage* message, gpointer self) {
  auto* broadcaster = static_cast<EventBroadcaster*>(self);
  if (Client* client = broadcaster->find_client(message)) {
    ++client->written;
    client->last_progress = g_get_monotonic_time();
    // Chunks are written in the order appended, so the front size belongs to this one: from {14,
    // 100} the backlog falls from 114 to 100.
    if (!client->unwritten.empty()) {
      client->backlog_bytes -= client->unwritten.front();
      client->unwritten.pop_front();
    }
    if (client->written >= client->handed) client->waited_out = false;
    broadcaster->release_waiters(Waiters::Satisfied);
  }
}

void EventBroadcaster::on_client_finished(SoupServerMessage* message, gpointer self) {
  auto* broadcaster = static_cast<EventBroadcaster*>(self);
  auto found = std::ranges::find(broadcaster->clients_, message, &Client::message);
  if (found == broadcaster->clients_.end()) return;
  broadcaster->clients_.erase(found);
  g_signal_handlers_disconnect_by_data(message, self);
  g_object_unref(message);
  broadcaster->release_waiters(Waiters::Satisfied);
}

// Event-stream readers ignore a line starting with a colon. It still counts as a chunk, and
// sending it also finds streams that stalled while no new events came.
void EventBroadcaster::send_keep_alive() { write_to_clients(": keep-alive\n\n"); }

void EventBroadcaster::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
    // The idle callback holds a bare pointer to this object, so it must not outlive it.
    if (flush_source_ != 0) g_source_remove(flush_source_);
    flush_source_ = 0;
  }
  for (Client& client : std::exchange(clients_, {})) {
    g_signal_handlers_disconnect_by_data(client.message, this);
    soup_message_body_complete(soup_server_message_get_response_body(client.message));
    soup_server_message_unpause(client.message);
    g_object_unref(client.message);
  }
  // Pending timeouts also point at this object; releasing every waiter removes them as well.
  release_waiters(Waiters::Every);
}

}  // namespace vyn::host
