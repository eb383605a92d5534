/*
 * Judges a request head in a fixed order: Host, then Origin and token, then method, then declared
 * body size. The first failure decides the answer, so an unknown path without the token gets 403,
 * not 405.
 */
#include "host/access_rules.h"

#include <string>

#include "host/access_token.h"
#include "text/ascii_case.h"

namespace vyn::host {

bool access_allowed(RouteKind kind, const RequestFacts& request, std::string_view own_origin,
                    std::string_view token) {
  if (request.origin && *request.origin != own_origin) return false;
  if (kind == RouteKind::Asset) return true;
  // A header token settles the matter: when it is wrong, a right one in the query is not tried.
  if (request.header_token) return same_token(*request.header_token, token);
  if ((kind == RouteKind::Events || kind == RouteKind::Media) && request.query_token) {
    return same_token(*request.query_token, token);
  }
  return false;
}

bool host_allowed(std::optional<std::string_view> host, uint16_t port) {
  if (!host) return false;
  const std::string suffix = ":" + std::to_string(port);
  if (!host->ends_with(suffix)) return false;
  const std::string_view name = host->substr(0, host->size() - suffix.size());
  // Host names compare without regard to case.
  return name == "127.0.0.1" || text::equals_ignoring_ascii_case(name, "localhost");
}

std::optional<Refusal> refusal_for(const RequestHead& head, std::string_view own_origin,
                                   std::string_view token, uint16_t port) {
  static constexpr Refusal kForbidden{403, "Forbidden\n"};
  if (!host_allowed(head.host, port)) return kForbidden;
  const RouteKind kind = route_for(head.path).kind;
  if (!access_allowed(kind, head.facts, own_origin, token)) return kForbidden;
  if (!method_allowed(kind, head.method)) return Refusal{405, "Method not allowed\n"};
  // A body of exactly the limit passes, and so does one with no declared length.
  if (head.content_length && *head.content_length > kMaxRequestBodyBytes) {
    return Refusal{413, "Request body too large\n"};
  }
  return std::nullopt;
}

}  // namespace vyn::host
