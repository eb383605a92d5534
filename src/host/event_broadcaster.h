// The event stream of the browser host: every core event and every event a
// page emits goes to every `/events` client, in emission order, as
// server-sent events. Events may be published from any thread (the core
// emits on command workers and background loops); they are queued under a
// lock in emission order and written to the clients on the main-loop thread.
// The host can wait until what it queued has actually been written to every
// client, so an answer never reaches the wire before the events it caused.
//
// Nothing here grows with the number of events: written text is let go at
// once, and each stream holds at most kMaxBacklogBytes not yet written. A
// stream that falls behind (over that bound, or taking nothing for
// kStalledAfter while it has events to take) is dropped; its page reconnects
// and reloads.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/compact_json.h"

namespace vyn::host {

// One event in the stream's wire form: "event: NAME\ndata: <compact JSON>\n\n".
// Text that is not valid UTF-8 is replaced, never dropped.
std::string format_event(std::string_view name, const CompactJson& payload);

class EventBroadcaster {
 public:
  // Event text handed to one stream and not yet written to its connection.
  static constexpr size_t kMaxBacklogBytes = 4 * 1024 * 1024;

  // A client that has taken nothing for this long while it had events to
  // take has stalled.
  static constexpr std::chrono::milliseconds kStalledAfter{2000};

  // An answer waits at most `patience` for a client to take its events.
  // Later answers do not wait for a client that made one wait it out, until
  // it has caught up; if it stays stalled it is dropped. So a stalled tab
  // holds up the answers of one moment, never every command.
  explicit EventBroadcaster(std::chrono::milliseconds patience = std::chrono::milliseconds(500))
      : patience_(patience) {}
  ~EventBroadcaster();
  EventBroadcaster(const EventBroadcaster&) = delete;
  EventBroadcaster& operator=(const EventBroadcaster&) = delete;

  // Any thread. Queues the event and asks the main loop to deliver it.
  void publish(std::string_view name, const CompactJson& payload);

  // Main-loop thread from here on.
  // Hands every queued event to every client's connection.
  void flush();
  // Whether every client's connection has written all it was handed.
  bool all_delivered() const;
  // Flushes, then runs `then` once everything handed over so far has been
  // written to every client that is still connected (at once when it has).
  void after_delivery(std::function<void()> then);
  // Turns `message` into a stream that receives every later event.
  void add_client(SoupServerMessage* message);
  // A comment line that keeps idle connections open through proxies and
  // shows closed ones.
  void send_keep_alive();
  // Publishing stops, every stream ends and every waiting `then` runs.
  void close();
  // How a dropped stream's connection is ended (both directions, so the
  // server lets go of it); nullptr: the stream is only forgotten.
  void on_drop(std::function<void(SoupServerMessage*)> drop);
  // Streams currently connected.
  size_t client_count() const { return clients_.size(); }

 private:
  struct Client {
    SoupServerMessage* message;    // one reference
    uint64_t handed = 0;           // chunks appended to the response
    uint64_t written = 0;          // chunks the connection has written
    std::deque<size_t> unwritten;  // sizes of the chunks not yet written
    size_t backlog_bytes = 0;      // their sum
    gint64 last_progress = 0;      // monotonic µs: last chunk written, or handed when caught up
    bool waited_out = false;       // made an answer wait the patience out; not caught up since
  };
  struct Waiter {
    std::map<SoupServerMessage*, uint64_t> until;  // chunks each client must have written
    std::function<void()> then;
    uint64_t id = 0;
    guint timeout_source = 0;
  };
  struct TimeoutTag {
    EventBroadcaster* broadcaster;
    uint64_t waiter;
  };

  static gboolean on_flush(gpointer self);
  static void on_client_finished(SoupServerMessage* message, gpointer self);
  static void on_chunk_written(SoupServerMessage* message, gpointer self);
  static gboolean on_waiter_timeout(gpointer tag);
  void write_to_clients(const std::string& text);
  // Forgets `message`'s stream and ends its connection.
  void drop_client(SoupServerMessage* message);
  // Whether `client` has events to take and has taken none for kStalledAfter.
  static bool stalled(const Client& client, gint64 now);
  Client* find_client(SoupServerMessage* message);
  bool delivered(const Waiter& waiter);
  // Which waiters release_waiters runs.
  enum class Waiters { Satisfied, Every };
  void release_waiters(Waiters which);

  const std::chrono::milliseconds patience_;
  std::mutex mutex_;
  struct Pending {
    std::string name;
    CompactJson payload;
  };
  std::vector<Pending> pending_;  // guarded by mutex_
  guint flush_source_ = 0;        // guarded by mutex_
  bool closed_ = false;           // guarded by mutex_
  // Main-loop thread only:
  std::vector<Client> clients_;
  std::list<Waiter> waiters_;
  uint64_t next_waiter_ = 1;
  std::function<void(SoupServerMessage*)> drop_;
};

}  // namespace vyn::host
