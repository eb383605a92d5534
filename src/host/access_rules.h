// Who may ask the browser host for what. The host listens on 127.0.0.1
// only, where every program of the machine and every page of its browsers
// can reach it; a request is served only when its Host header is the host's
// own (no name another site rebinds to 127.0.0.1), its Origin, when it has
// one, is the host's own page, and, for anything but an embedded file, it
// carries the access token. Every request is judged here once, on its head,
// before any of its body is read. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/routes.h"

namespace vyn::host {

// The largest request body the host reads. The largest legitimate body is a
// note's content, a few MB at most once escaped as JSON.
inline constexpr uint64_t kMaxRequestBodyBytes = 8 * 1024 * 1024;

struct RequestFacts {
  std::optional<std::string_view> origin;        // the Origin header
  std::optional<std::string_view> header_token;  // X-Vyn-Token
  std::optional<std::string_view> query_token;   // ?token= (only /events and /media read it)
};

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

// The check every request passes; nullopt when it may go on. Refused: a
// foreign Host, a missing or wrong token or a foreign Origin (403), a method
// the path does not take (405), a body declared larger than
// kMaxRequestBodyBytes (413).
std::optional<Refusal> refusal_for(const RequestHead& head, std::string_view own_origin,
                                   std::string_view token, uint16_t port);

// The parts of that check. False when the request carries an Origin other
// than `own_origin`, or, for anything but an embedded file, lacks the right
// token (which an event stream or a picture, whose requests cannot carry the
// header, may bring in the query).
bool access_allowed(RouteKind kind, const RequestFacts& request, std::string_view own_origin,
                    std::string_view token);

// Whether a Host header names this host the way its own pages do:
// "127.0.0.1:PORT" or "localhost:PORT". Any other name is refused, so a page
// of another site cannot reach the host through a name it rebinds to
// 127.0.0.1 (DNS rebinding).
bool host_allowed(std::optional<std::string_view> host, uint16_t port);

}  // namespace vyn::host
