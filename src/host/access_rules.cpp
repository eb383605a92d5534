#include "host/access_rules.h"

#include <string>

#include "host/access_token.h"

namespace vyn::host {

bool access_allowed(RouteKind kind, const RequestFacts& request, std::string_view own_origin,
                    std::string_view token) {
  if (request.origin && *request.origin != own_origin) return false;
  if (kind == RouteKind::Asset) return true;
  if (request.header_token) return same_token(*request.header_token, token);
  if (kind == RouteKind::Events && request.query_token) {
    return same_token(*request.query_token, token);
  }
  return false;
}

bool host_allowed(std::optional<std::string_view> host, uint16_t port) {
  if (!host) return false;
  const std::string suffix = ":" + std::to_string(port);
  if (!host->ends_with(suffix)) return false;
  const std::string_view name = host->substr(0, host->size() - suffix.size());
  if (name == "127.0.0.1") return true;
  // Host names compare without regard to case.
  constexpr std::string_view kLocalhost = "localhost";
  if (name.size() != kLocalhost.size()) return false;
  for (size_t index = 0; index < name.size(); ++index) {
    const char c = name[index];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kLocalhost[index]) return false;
  }
  return true;
}

std::optional<Refusal> refusal_for(const RequestHead& head, std::string_view own_origin,
                                   std::string_view token, uint16_t port) {
  static constexpr Refusal kForbidden{403, "Forbidden\n"};
  if (!host_allowed(head.host, port)) return kForbidden;
  const RouteKind kind = route_for(head.path).kind;
  if (!access_allowed(kind, head.facts, own_origin, token)) return kForbidden;
  if (!method_allowed(kind, head.method)) return Refusal{405, "Method not allowed\n"};
  if (head.content_length && *head.content_length > kMaxRequestBodyBytes) {
    return Refusal{413, "Request body too large\n"};
  }
  return std::nullopt;
}

}  // namespace vyn::host
