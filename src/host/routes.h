// What a request to the browser host asks for, and whether it may: the
// protocol's paths and its access rule (the token, the page's own origin).
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyn::host {

enum class RouteKind {
  Asset,           // GET an embedded file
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
  std::optional<std::string_view> query_token;   // ?token= (only /events reads it)
};

// False when the request carries an Origin other than `own_origin`, or, for
// anything but an embedded file, lacks the right token.
bool access_allowed(RouteKind kind, const RequestFacts& request, std::string_view own_origin,
                    std::string_view token);

}  // namespace vyn::host
