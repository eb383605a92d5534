#include "host/routes.h"

#include <optional>

#include "text/path_segment.h"

namespace vyn::host {
namespace {

// The one named segment after `prefix`, e.g. "/invoke/" + "get_tasks".
std::optional<std::string> single_segment(std::string_view rest) {
  if (rest.find('/') != std::string_view::npos) return std::nullopt;
  return text::decode_path_segment(rest);
}

}  // namespace

Route route_for(std::string_view path) {
  if (path == "/events") return {RouteKind::Events};
  if (path == "/shell") return {RouteKind::Shell};
  if (path == "/shell/clipboard") return {RouteKind::ShellClipboard};
  if (path == "/shell/hotkey") return {RouteKind::ShellHotkey};
  if (path == "/shell/tray") return {RouteKind::ShellTray};
  for (auto [prefix, kind] : {std::pair{std::string_view("/invoke/"), RouteKind::Invoke},
                              std::pair{std::string_view("/emit/"), RouteKind::Emit}}) {
    if (!path.starts_with(prefix)) continue;
    auto name = single_segment(path.substr(prefix.size()));
    if (!name) return {RouteKind::NotFound};
    return {kind, std::move(*name)};
  }
  if (path.starts_with("/window/")) {
    const std::string_view rest = path.substr(8);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {RouteKind::NotFound};
    auto label = single_segment(rest.substr(0, slash));
    auto operation = single_segment(rest.substr(slash + 1));
    if (!label || !operation) return {RouteKind::NotFound};
    return {RouteKind::Window, std::move(*label), std::move(*operation)};
  }
  if (path.starts_with("/media/")) return {RouteKind::Media};
  for (std::string_view reserved : {"/invoke", "/emit", "/window", "/media"}) {
    if (path == reserved) return {RouteKind::NotFound};
  }
  for (std::string_view reserved : {"/events/", "/shell/"}) {
    if (path.starts_with(reserved)) return {RouteKind::NotFound};
  }
  return {RouteKind::Asset};
}

bool method_allowed(RouteKind kind, std::string_view method) {
  switch (kind) {
    case RouteKind::Asset:
    case RouteKind::Media:
      return method == "GET" || method == "HEAD";
    case RouteKind::Events:
    case RouteKind::Shell:
      return method == "GET";
    case RouteKind::NotFound:
      return true;
    default:
      return method == "POST";
  }
}

}  // namespace vyn::host
