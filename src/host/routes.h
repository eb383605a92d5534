// What a request to the browser host asks for: the protocol's paths and the
// method each takes (who may ask is host/access_rules.h). Pure functions;
// thread-safe.
#pragma once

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

}  // namespace vyn::host
