// The event stream of the browser host: every core event and every event a
// page emits goes to every `/events` client, in emission order, as
// server-sent events. Events may be published from any thread (the core
// emits on command workers and background loops); they are queued under a
// lock in emission order and written to the clients on the main-loop thread.
#pragma once

#include <libsoup/soup.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace vyn::host {

// One event in the stream's wire form: "event: NAME\ndata: <compact JSON>\n\n".
// Text that is not valid UTF-8 is replaced, never dropped.
std::string format_event(std::string_view name, const Json& payload);

class EventBroadcaster {
 public:
  EventBroadcaster() = default;
  ~EventBroadcaster();
  EventBroadcaster(const EventBroadcaster&) = delete;
  EventBroadcaster& operator=(const EventBroadcaster&) = delete;

  // Any thread. Queues the event and asks the main loop to deliver it.
  void publish(std::string_view name, const Json& payload);

  // Main-loop thread from here on.
  // Writes every queued event to every client. Called before a command's
  // answer is sent, so the answer never overtakes the events it caused.
  void flush();
  // Turns `message` into a stream that receives every later event.
  void add_client(SoupServerMessage* message);
  // A comment line that keeps idle connections open through proxies and
  // shows closed ones.
  void send_keep_alive();
  // Publishing stops and every stream ends.
  void close();

 private:
  static gboolean on_flush(gpointer self);
  static void on_client_finished(SoupServerMessage* message, gpointer self);
  void write_to_clients(const std::string& text);

  std::mutex mutex_;
  std::vector<std::string> pending_;         // guarded by mutex_
  guint flush_source_ = 0;                   // guarded by mutex_
  bool closed_ = false;                      // guarded by mutex_
  std::vector<SoupServerMessage*> clients_;  // main-loop thread only; one reference each
};

}  // namespace vyn::host
