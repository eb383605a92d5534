// The HTTP side of the browser host: a SoupServer on 127.0.0.1 that serves
// the embedded interface without a token and the bridge protocol with one.
// A request is judged on its head (Host, token, Origin, method, declared
// size) before any of its body is read; a refused one is answered and its
// connection closed without reading on. Main-loop thread only, except for
// commands: each runs on a worker thread while its request is paused, and its
// answer is sent back on the main loop after the events it emitted have been
// queued to every stream.
#pragma once

#include <libsoup/soup.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatcher.h"
#include "host/connection_listener.h"
#include "host/event_broadcaster.h"
#include "host/routes.h"
#include "host/shell_simulator.h"
#include "platform/headless/headless_platform.h"
#include "platform/shared/interface_media.h"

namespace vyn::host {

class HttpHost {
 public:
  // Listens on 127.0.0.1:`port` (0: a free port); the pictures the pages
  // show come from `media`. Fails with a text.
  static std::expected<std::unique_ptr<HttpHost>, std::string> listen(
      const Dispatcher& dispatcher, HeadlessPlatform& os, EventBroadcaster& events, uint16_t port,
      std::string token, ConnectionListener::Limits limits = {}, shared::MediaFolders media = {});
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  uint16_t port() const { return port_; }
  // The page's address with the token: "http://127.0.0.1:PORT/#token=TOKEN".
  std::string page_address() const;

  // Stops listening, drops every connection and waits for running commands
  // to finish their work. Idempotent.
  void shutdown();

 private:
  struct CommandJob;

  HttpHost(const Dispatcher& dispatcher, HeadlessPlatform& os, EventBroadcaster& events,
           std::string token);

  static void on_request(SoupServer* server, SoupServerMessage* message, const char* path,
                         GHashTable* query, gpointer self);
  static void on_request_started(SoupServer* server, SoupServerMessage* message, gpointer self);
  static void on_got_headers(SoupServerMessage* message, gpointer self);
  static void on_got_chunk(SoupServerMessage* message, GBytes* chunk, gpointer self);
  static void on_got_body(SoupServerMessage* message, gpointer self);
  // Answers `status` and closes the connection without reading the rest of
  // the request.
  void refuse(SoupServerMessage* message, guint status, std::string_view text);
  void work();
  static gboolean on_commands_done(gpointer self);
  void finish_command(std::unique_ptr<CommandJob> job);
  static gboolean on_keep_alive(gpointer self);

  void handle(SoupServerMessage* message, const char* path);
  void serve_asset(SoupServerMessage* message, const char* path);
  // Reads the picture off the main loop, the request paused meanwhile.
  void serve_media(SoupServerMessage* message, const char* path);
  void start_command(SoupServerMessage* message, const Route& route);
  void emit_event(SoupServerMessage* message, const Route& route);
  // Sends `answer` once the events queued so far have been written to every
  // stream, so a client never sees an answer before the events it caused.
  enum class Paused { No, Yes };
  void answer_after_events(SoupServerMessage* message, Answer answer, Paused paused);

  const Dispatcher& dispatcher_;
  HeadlessPlatform& os_;
  EventBroadcaster& events_;
  const std::string token_;
  std::string own_origin_;
  uint16_t port_ = 0;
  SoupServer* server_ = nullptr;
  std::unique_ptr<ConnectionListener> listener_;
  // Command workers. The hand-overs in both directions go through
  // std::mutex, so every write a worker made is seen by the main loop.
  std::vector<std::thread> workers_;
  std::mutex jobs_mutex_;
  std::condition_variable jobs_ready_;
  std::deque<CommandJob*> queued_;  // guarded by jobs_mutex_
  std::deque<CommandJob*> done_;    // guarded by jobs_mutex_
  guint done_source_ = 0;           // guarded by jobs_mutex_
  bool stopping_ = false;           // guarded by jobs_mutex_
  guint keep_alive_source_ = 0;
  bool closing_ = false;
  shared::MediaFolders media_;
  // False once shut down: a picture read that ends later answers nothing.
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace vyn::host
