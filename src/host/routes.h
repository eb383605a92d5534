// What a request to the browser host asks for, and whether it may: the
// protocol's paths and its access rule (the token, the page's own origin).
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyn::host {

enum class RouteKind {
  Asset,           // GET an embedded file
  Media,           // GET /media/...: a picture from the data folder (token needed)
  Invoke,          // POST /invoke/{command}
  Events,          // GET /events
  Emit,            // POST /emit/{event}
  Window,          // POST /window/{label}/{op}
  Shell,           // GET /shell
  ShellClipboard,  // POST /shell/clipboard
  ShellHotkey,     // POST /shell/hotkey
  ShellTray,       // POST /shell/tray
  NotFound,        // under a protocol prefix, but no such request
};

struct Route {
  RouteKind kind = RouteKind::NotFound;
  std::string name;       // the command, event or window label (percent-decoded)
  std::string operation;  // the window operation
};

// Reads the path of a request (as sent, percent-encoded).
Route route_for(std::string_view path);

// The method a route answers to ("GET" or "POST"; assets also take "HEAD").
bool method_allowed(RouteKind kind, std::string_view method);

struct RequestFacts {
  std::optional<std::string_view> origin;        // the Origin header
  std::optional<std::string_view> header_token;  // X-Vyn-Token
  std::optional<std::string_view> query_token;   // ?token= (only /events and /media read it)
};

// False when the request carries an Origin other than `own_origin`, or, for
// anything but an embedded file, lacks the right token (which an event
// stream or a picture, whose requests cannot carry the header, may bring in
// the query).
bool access_allowed(RouteKind kind, const RequestFacts& request, std::string_view own_origin,
                    std::string_view token);

// Whether a Host header names this host the way its own pages do:
// "127.0.0.1:PORT" or "localhost:PORT". Any other name is refused, so a page
// of another site cannot reach the host through a name it rebinds to
// 127.0.0.1 (DNS rebinding).
bool host_allowed(std::optional<std::string_view> host, uint16_t port);

// The largest request body the host reads. The largest legitimate body is a
// note's content, a few MB at most once escaped as JSON.
inline constexpr uint64_t kMaxRequestBodyBytes = 8 * 1024 * 1024;

// What the host knows of a request once its head has arrived, before any of
// its body has been read.
struct RequestHead {
  std::string_view method;
  std::string_view path;  // as sent, percent-encoded
  std::optional<std::string_view> host;
  RequestFacts facts;
  std::optional<uint64_t> content_length;  // nullopt: no length given (chunked)
};

struct Refusal {
  int status;  // 403, 405 or 413
  std::string_view text;
};

// Whether the request is refused on its head alone: a foreign Host, a
// missing token or a foreign Origin (403), a method the path does not take
// (405), a body declared larger than kMaxRequestBodyBytes (413).
std::optional<Refusal> refusal_for(const RequestHead& head, std::string_view own_origin,
                                   std::string_view token, uint16_t port);

}  // namespace vyn::host
