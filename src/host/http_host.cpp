/*
 * Takes each request from libsoup's signals to an answer. The head is judged first and an admitted
 * message is marked; handle then picks the route and serves only marked messages. Commands and
 * media files pause their message, work on another thread and return to the main loop to answer
 * and unpause. Command jobs travel to the workers through queued_ and back through done_, both
 * under jobs_mutex_. Command, emit and shell-input answers pass through answer_after_events, which
 * holds them while events are still undelivered. The workers, the timer and the signal handlers
 * hold raw pointers to the host, so shutdown has to stop them before its members go.
 */
#include "host/http_host.h"

#include <string_view>

#include "common/strict_json.h"
#include "embedded/assets.h"
#include "host/access_rules.h"

namespace vyn::host {
namespace {

// At most this many commands run at once; a fifth waits in queued_ with its request paused.
constexpr int kCommandWorkers = 4;
constexpr guint kKeepAliveSeconds = 15;
// The mark of a request the access rules admitted on its head.
constexpr const char* kAdmitted = "vyn-admitted";

// The text is copied into the message, so the view only has to live until this returns.
void respond_text(SoupServerMessage* message, guint status, std::string_view text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY,
                                   text.data(), text.size());
}

void respond(SoupServerMessage* message, const Answer& answer) {
  const std::string& text = answer.body.text();
  soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                               "no-store");
  soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

// An absent body reads as empty. The view points into the message's own buffer, so it must not
// outlive the message or a change to its body.
std::string_view request_body(SoupServerMessage* message) {
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  if (body == nullptr || body->data == nullptr) return {};
  return {body->data, static_cast<size_t>(body->length)};
}

// Keeps a missing header (nullopt) apart from one sent empty (""). The view points into the
// message's headers and is valid only as long as they are.
std::optional<std::string_view> header(SoupServerMessage* message, const char* name) {
  const char* value =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// Bridge errors carry text: a JSON string is unwrapped so its quotes don't show, while another
// value is printed as JSON, so "no" gives no and {"a":1} stays {"a":1}.
Answer answer_for(DispatchOutcome outcome) {
  switch (outcome.kind) {
    case DispatchOutcome::Kind::Ok:
      return ok_answer(outcome.value);
    case DispatchOutcome::Kind::Error:
      return err_answer(outcome.value);
    case DispatchOutcome::Kind::BridgeError: {
      const Json text = outcome.value.tree();
      return bridge_error(text.is_string() ? text.get<std::string>() : text.dump());
    }
  }
  return bridge_error("unexpected outcome");
}

}  // namespace

// Passed as a raw pointer from start_command through queued_, a worker and done_, until
// finish_command takes ownership and frees it. A worker writes only `answer`; `finished` belongs
// to the main loop.
struct HttpHost::CommandJob {
  HttpHost* host;
  SoupServerMessage* message;  // one reference, released on the main loop
  std::string name;
  Json args;
  Answer answer;
  bool finished = false;  // the connection went away meanwhile
  // Needed to disconnect the handler before the job is freed; otherwise a later "finished" signal
  // would write into freed memory.
  gulong finished_handler = 0;
};

HttpHost::HttpHost(const Dispatcher& dispatcher, HeadlessPlatform& os, EventBroadcaster& events,
                   std::string token)
    : dispatcher_(dispatcher), os_(os), events_(events), token_(std::move(token)) {}

std::expected<std::unique_ptr<HttpHost>, std::string> HttpHost::listen(
    const Dispatcher& dispatcher, HeadlessPlatform& os, EventBroadcaster& events, uint16_t port,
    std::string token, ConnectionListener::Limits limits, shared::MediaFolders media) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<HttpHost> host(new HttpHost(dispatcher, os, events, std::move(token)));
  host->media_ = std::move(media);
  host->server_ = soup_server_new("server-header", "vyn", nullptr);
  // The null path makes this the handler for all paths; route_for does the routing later.
  soup_server_add_handler(host->server_, nullptr, &HttpHost::on_request, host.get(), nullptr);
  g_signal_connect(host->server_, "request-started", G_CALLBACK(&HttpHost::on_request_started),
                   host.get());

  // On failure the host is destroyed here with no listener, workers or timer, which shutdown has
  // to tolerate.
  auto listener = ConnectionListener::listen(host->server_, port, limits);
  if (!listener) return std::unexpected(std::move(listener.error()));
  host->listener_ = std::move(*listener);
  host->port_ = host->listener_->port();
  host->own_origin_ = "http://127.0.0.1:" + std::to_string(host->port_);
  // A stream that falls behind is cut off; its page reconnects and reloads.
  events.on_drop(
      [listener = host->listener_.get()](SoupServerMessage* stream) { listener->drop(stream); });

  // Started only once listening has succeeded, so the failure path has no threads to join. The raw
  // pointer stays good when the unique_ptr is returned, since the object itself doesn't move.
  for (int worker = 0; worker < kCommandWorkers; ++worker) {
    host->workers_.emplace_back([raw = host.get()] { raw->work(); });
  }
  host->keep_alive_source_ =
      g_timeout_add_seconds(kKeepAliveSeconds, &HttpHost::on_keep_alive, host.get());
  return host;
}

// shutdown does nothing on a second call, so an earlier explicit one is fine. The server is
// released after it because shutdown still uses it.
HttpHost::~HttpHost() {
  shutdown();
  if (server_ != nullptr) g_object_unref(server_);
}

// The token sits in the fragment, which browsers do not send with a request; the page has to read
// it and pass it on itself.
std::string HttpHost::page_address() const { return own_origin_ + "/#token=" + token_; }

void HttpHost::shutdown() {
  if (closing_) return;
  closing_ = true;
  *open_ = false;
  if (keep_alive_source_ != 0) g_source_remove(keep_alive_source_);
  keep_alive_source_ = 0;
  // The drop callback holds a raw pointer to the listener, so it is cleared before the listener
  // closes.
  events_.on_drop(nullptr);
  if (listener_) listener_->close();
  soup_server_disconnect(server_);
  // Waits for every queued and running command: whatever a command writes is
  // written whole before the process goes on to exit.
  {
    std::lock_guard lock(jobs_mutex_);
    // Set under the mutex so that a worker which has just found nothing to do cannot go to sleep
    // between its check and the notify below.
    stopping_ = true;
  }
  jobs_ready_.notify_all();
  // Workers leave only when queued_ is empty, so after the joins every remaining job is in done_.
  // Taking done_ earlier would miss jobs finished, and idle sources added, while the queue
  // drained.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  // Finished commands left their answers for the main loop; release them.
  std::deque<CommandJob*> done;
  {
    std::lock_guard lock(jobs_mutex_);
    done.swap(done_);
    // The idle source carries a raw pointer to this host and must not fire after it is gone.
    if (done_source_ != 0) g_source_remove(done_source_);
    done_source_ = 0;
  }
  // closing_ is already true, so this sends no answers; it disconnects the handlers, drops the
  // message references and frees the jobs.
  for (CommandJob* job : done) finish_command(std::unique_ptr<CommandJob>(job));
}

gboolean HttpHost::on_keep_alive(gpointer self) {
  static_cast<HttpHost*>(self)->events_.send_keep_alive();
  return G_SOURCE_CONTINUE;
}

void HttpHost::on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                          gpointer self) {
  static_cast<HttpHost*>(self)->handle(message, path);
}

void HttpHost::on_request_started(SoupServer*, SoupServerMessage* message, gpointer self) {
  // One request per connection: the connection is the unit the listener
  // times, caps and closes.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                               "close");
  // All three handlers carry the host as their data, which lets refuse remove them together by
  // that pointer.
  g_signal_connect(message, "got-headers", G_CALLBACK(&HttpHost::on_got_headers), self);
  g_signal_connect(message, "got-chunk", G_CALLBACK(&HttpHost::on_got_chunk), self);
  g_signal_connect(message, "got-body", G_CALLBACK(&HttpHost::on_got_body), self);
}

// Gathers the facts of the head, asks refusal_for for a verdict, and either refuses the message or
// marks it for handle. Nothing of the body is needed for this.
void HttpHost::on_got_headers(SoupServerMessage* message, gpointer self) {
  auto* host = static_cast<HttpHost*>(self);
  // The server has judged the head already (a path with "..", a bad
  // Transfer-Encoding); it would still read the whole body before answering.
  if (const guint status = soup_server_message_get_status(message); status != 0) {
    return host->refuse(message, status, "Bad request\n");
  }
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  GUri* uri = soup_server_message_get_uri(message);
  RequestHead head;
  head.method = soup_server_message_get_method(message);
  head.path = g_uri_get_path(uri);
  head.host = header(message, "Host");
  head.facts.origin = header(message, "Origin");
  head.facts.header_token = header(message, "X-Vyn-Token");
  // Copied out of the form table, which is freed before the rules run, and declared outside the
  // block so that it lasts until they have.
  std::string query_token;
  if (const char* query = g_uri_get_query(uri)) {
    GHashTable* form = soup_form_decode(query);
    if (const auto* token = static_cast<const char*>(g_hash_table_lookup(form, "token"))) {
      query_token = token;
      head.facts.query_token = query_token;
    }
    g_hash_table_destroy(form);
  }
  switch (soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_CONTENT_LENGTH:
      head.content_length = static_cast<uint64_t>(soup_message_headers_get_content_length(headers));
      break;
    case SOUP_ENCODING_NONE:
      // Neither a length nor chunks means there is no body, so its size is known to be 0. In the
      // default case the size stays unset and on_got_chunk enforces the limit.
      head.content_length = 0;
      break;
    default:  // chunked: counted as it arrives
      break;
  }
  if (auto refusal = refusal_for(head, host->own_origin_, host->token_, host->port_)) {
    return host->refuse(message, static_cast<guint>(refusal->status), refusal->text);
  }
  // Only whether the pointer is null matters: handle treats a message without it as refused.
  g_object_set_data(G_OBJECT(message), kAdmitted, GINT_TO_POINTER(1));
  // Everything but an embedded file needs the token, so this one showed it.
  if (route_for(head.path).kind != RouteKind::Asset) host->listener_->token_shown(message);
}

void HttpHost::on_got_chunk(SoupServerMessage* message, GBytes*, gpointer self) {
  // A body without a declared length is refused as soon as it has grown too
  // large; what was read of it goes with the message.
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  // A body of exactly kMaxRequestBodyBytes passes; one byte more is refused.
  if (body != nullptr && static_cast<uint64_t>(body->length) > kMaxRequestBodyBytes) {
    static_cast<HttpHost*>(self)->refuse(message, 413, "Request body too large\n");
  }
}

void HttpHost::on_got_body(SoupServerMessage* message, gpointer self) {
  static_cast<HttpHost*>(self)->listener_->request_read(message);
}

// Writes the whole response by hand, so that the listener can send it and close while libsoup is
// still reading the request.
void HttpHost::refuse(SoupServerMessage* message, guint status, std::string_view text) {
  // Done first, so that later chunk or body signals of this message no longer reach the host.
  g_signal_handlers_disconnect_by_data(message, this);
  std::string response = "HTTP/1.1 " + std::to_string(status) + " ";
  response += soup_status_get_phrase(status);
  response += "\r\nServer: vyn\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: ";
  // Counts the bytes of the text alone: "Request body too large\n" gives 23.
  response += std::to_string(text.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += text;
  if (!listener_->answer_and_close(message, response)) {
    // The server keeps the connection: answer through it.
    respond_text(message, status, text);
  }
}

void HttpHost::handle(SoupServerMessage* message, const char* path) {
  // Every request was judged whole on its head (on_got_headers); whatever
  // way a request reached this point, one the rules did not admit there is
  // never served.
  if (g_object_get_data(G_OBJECT(message), kAdmitted) == nullptr) {
    respond_text(message, SOUP_STATUS_FORBIDDEN, "Forbidden\n");
    return;
  }
  const Route route = route_for(path);

  // Parses on call, so only the routes that expect JSON pay for it or can fail on it.
  const auto body_json = [&] { return parse_strict_json(request_body(message)); };
  switch (route.kind) {
    case RouteKind::Asset:
      return serve_asset(message, path);
    case RouteKind::Media:
      return serve_media(message, path);
    case RouteKind::NotFound:
      return respond_text(message, SOUP_STATUS_NOT_FOUND, "Not found\n");
    case RouteKind::Invoke:
      return start_command(message, route);
    case RouteKind::Events:
      // The listener has to accept the stream before the broadcaster learns of it; a refused one
      // gets a plain 503 and never becomes a client.
      if (!listener_->keep_open(message)) {
        return respond_text(message, SOUP_STATUS_SERVICE_UNAVAILABLE, "Too many event streams\n");
      }
      return events_.add_client(message);
    case RouteKind::Emit:
      return emit_event(message, route);
    case RouteKind::Window:
      return respond(message, window_operation(os_, route.name, route.operation));
    case RouteKind::Shell:
      return respond(message, {200, os_.snapshot()});
    case RouteKind::ShellClipboard:
    case RouteKind::ShellHotkey:
    case RouteKind::ShellTray: {
      const auto body = body_json();
      if (!body) return respond(message, bridge_error("the body must be JSON: " + body.error()));
      // The simulated OS acts on the main loop, as a desktop's event loop
      // would deliver key presses and tray clicks; the events it causes go
      // out before the answer.
      Answer answer = route.kind == RouteKind::ShellClipboard ? simulate_clipboard(os_, *body)
                      : route.kind == RouteKind::ShellHotkey  ? simulate_hotkey(os_, *body)
                                                              : simulate_tray(os_, *body);
      // The message has not been paused on this path, so answer_after_events pauses it itself if
      // it has to wait.
      return answer_after_events(message, std::move(answer), Paused::No);
    }
  }
}

void HttpHost::serve_asset(SoupServerMessage* message, const char* path) {
  std::optional<embedded::Asset> asset = embedded::find(path);
  if (!asset) return respond_text(message, SOUP_STATUS_NOT_FOUND, "Not found\n");
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // Vite names built files by their content hash, so they never change.
  const bool hashed = std::string_view(path).starts_with("/assets/");
  // 31536000 seconds is 365 days. /assets/app.js may be reused that long without asking, while
  // /index.html must be revalidated each time, so a new build's page is picked up and leads to its
  // new files.
  soup_message_headers_replace(headers, "Cache-Control",
                               hashed ? "public, max-age=31536000, immutable" : "no-cache");
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, asset->mime_type.c_str(), SOUP_MEMORY_COPY,
                                   asset->bytes.data(), asset->bytes.size());
}

void HttpHost::serve_media(SoupServerMessage* message, const char* path) {
  // The path as the page spelt it: the picture's rules decode it themselves.
  const char* spelt = g_uri_get_path(soup_server_message_get_uri(message));
  // The handler's `path` is used only when the URI yields none.
  std::optional<shared::MediaFile> file = shared::media_file(media_, spelt ? spelt : path);
  if (!file) return respond_text(message, SOUP_STATUS_NOT_FOUND, "Not found\n");
  // Lives from here until the task's callback deletes it. It holds its own copy of the open_
  // pointer, so the callback can learn of a shutdown without touching a host that may be gone.
  struct Read {
    SoupServerMessage* message;  // one reference
    shared::MediaFile file;
    std::shared_ptr<bool> open;
    gulong finished_handler = 0;
    bool finished = false;  // the connection went away meanwhile
    std::optional<shared::ServedDocument> document;
  };
  auto* read = new Read{message, std::move(*file), open_};
  g_object_ref(message);
  read->finished_handler = g_signal_connect_swapped(
      message, "finished", G_CALLBACK(+[](Read* gone) { gone->finished = true; }), read);
  // Without the pause libsoup would send a response as soon as the handler returned, before the
  // file was read.
  soup_server_message_pause(message);
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* read = static_cast<Read*>(data);
        (void)g_task_propagate_boolean(G_TASK(result), nullptr);
        // Has to come before the delete below, since the handler writes into `read`.
        g_signal_handler_disconnect(read->message, read->finished_handler);
        // After a shutdown or a lost connection the message is neither answered nor unpaused, only
        // released.
        if (*read->open && !read->finished) {
          SoupServerMessage* message = read->message;
          if (read->document) {
            SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
            soup_message_headers_replace(headers, "Cache-Control", "no-store");
            soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
            soup_message_headers_replace(headers, "Content-Security-Policy",
                                         read->document->content_security_policy.c_str());
            soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
            soup_server_message_set_response(message, read->document->mime_type.c_str(),
                                             SOUP_MEMORY_COPY, read->document->bytes.data(),
                                             read->document->bytes.size());
          } else {
            respond_text(message, SOUP_STATUS_NOT_FOUND, "Not found\n");
          }
          soup_server_message_unpause(message);
        }
        g_object_unref(read->message);
        delete read;
      },
      read);
  // No destroy function, because the callback already deletes `read`; a second one would free it
  // twice.
  g_task_set_task_data(task, read, nullptr);
  // Runs on a task thread and touches only `file` and `document`, which the main loop leaves alone
  // until the callback.
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* read = static_cast<Read*>(data);
    read->document = shared::read_media(read->file);
    // The value is ignored; returning it is what brings the callback to the main loop.
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

// An empty body is allowed and publishes a null payload; a body that is present must parse.
void HttpHost::emit_event(SoupServerMessage* message, const Route& route) {
  const std::string_view text = request_body(message);
  Json payload = nullptr;
  if (!text.empty()) {
    auto parsed = parse_strict_json(text);
    if (!parsed) return respond(message, bridge_error("the body must be JSON: " + parsed.error()));
    payload = std::move(*parsed);
  }
  events_.publish(route.name, payload);
  answer_after_events(message, ok_answer(nullptr), Paused::No);
}

// Errors found before queueing are answered at once, without a worker. Valid JSON is not enough:
// [1, 2] parses but is refused because the arguments must be an object.
void HttpHost::start_command(SoupServerMessage* message, const Route& route) {
  if (!Dispatcher::knows(route.name)) {
    return respond(message, bridge_error("Unknown command: " + route.name));
  }
  auto args = parse_strict_json(request_body(message));
  if (!args) {
    return respond(message,
                   bridge_error("invalid args for command `" + route.name +
                                "`: the arguments must be a JSON object (" + args.error() + ")"));
  }
  if (!args->is_object()) {
    return respond(message, bridge_error("invalid args for command `" + route.name +
                                         "`: the arguments must be a JSON object"));
  }
  auto* job = new CommandJob{this, message, route.name, std::move(*args), {}};
  // The reference, the handler and the pause are all in place before the job is queued, because a
  // worker may take it the moment the lock is released.
  g_object_ref(message);
  job->finished_handler = g_signal_connect_swapped(
      message, "finished", G_CALLBACK(+[](CommandJob* finished) { finished->finished = true; }),
      job);
  soup_server_message_pause(message);
  {
    std::lock_guard lock(jobs_mutex_);
    queued_.push_back(job);
  }
  jobs_ready_.notify_one();
}

// Loop of one worker thread. The lock is held only to take or hand back a job, never during
// dispatch, so commands run side by side and the main loop can keep queueing.
void HttpHost::work() {
  while (true) {
    CommandJob* job = nullptr;
    {
      std::unique_lock lock(jobs_mutex_);
      // Queued commands still run when stopping: each finishes its writes.
      jobs_ready_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      // The wait ends with an empty queue only when stopping_ is set, so this is the sole way out.
      if (queued_.empty()) return;
      job = queued_.front();
      queued_.pop_front();
    }
    job->answer = answer_for(dispatcher_.dispatch(job->name, job->args));
    std::lock_guard lock(jobs_mutex_);
    done_.push_back(job);
    // One idle source serves a whole batch: if three jobs finish before the main loop gets to it,
    // only the first adds a source and a single call handles all three.
    if (done_source_ == 0) done_source_ = g_idle_add(&HttpHost::on_commands_done, this);
  }
}

gboolean HttpHost::on_commands_done(gpointer self) {
  auto* host = static_cast<HttpHost*>(self);
  std::deque<CommandJob*> done;
  {
    std::lock_guard lock(host->jobs_mutex_);
    done.swap(host->done_);
    // Cleared under the same lock as the swap, so a job finished from now on adds a new source
    // instead of being left in done_.
    host->done_source_ = 0;
  }
  for (CommandJob* job : done) host->finish_command(std::unique_ptr<CommandJob>(job));
  return G_SOURCE_REMOVE;
}

// Ends a job on the main loop. Its reference may be dropped right after answer_after_events, which
// takes one of its own when it has to wait.
void HttpHost::finish_command(std::unique_ptr<CommandJob> job) {
  g_signal_handler_disconnect(job->message, job->finished_handler);
  if (!job->finished && !closing_) {
    answer_after_events(job->message, std::move(job->answer), Paused::Yes);
  }
  g_object_unref(job->message);
}

void HttpHost::answer_after_events(SoupServerMessage* message, Answer answer, Paused paused) {
  events_.flush();
  // With nothing left to deliver the answer goes out now, and only a message the caller paused is
  // unpaused.
  if (events_.all_delivered()) {
    respond(message, answer);
    if (paused == Paused::Yes) soup_server_message_unpause(message);
    return;
  }
  // From here on the message is paused whichever way it came, so the callback below can unpause it
  // without knowing which.
  if (paused == Paused::No) soup_server_message_pause(message);
  struct Waiting {
    SoupServerMessage* message;  // one reference
    gulong finished_handler = 0;
    bool finished = false;  // the connection went away meanwhile
  };
  // The signal handler holds only a raw pointer to this; the copy in the delivery callback keeps
  // it alive until that handler is disconnected.
  auto waiting = std::make_shared<Waiting>(Waiting{message});
  g_object_ref(message);
  waiting->finished_handler = g_signal_connect_swapped(
      message, "finished", G_CALLBACK(+[](Waiting* gone) { gone->finished = true; }),
      waiting.get());
  events_.after_delivery([waiting, answer = std::move(answer)] {
    g_signal_handler_disconnect(waiting->message, waiting->finished_handler);
    if (!waiting->finished) {
      respond(waiting->message, answer);
      soup_server_message_unpause(waiting->message);
    }
    g_object_unref(waiting->message);
  });
}

}  // namespace vyn::host
