#include "host/routes.h"

#include <optional>

namespace vyn::host {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one path segment; nullopt for a broken escape, an empty segment or
// a decoded control character or slash (never part of a name).
std::optional<std::string> decode_segment(std::string_view segment) {
  std::string decoded;
  for (size_t index = 0; index < segment.size(); ++index) {
    char c = segment[index];
    if (c == '%') {
      if (index + 2 >= segment.size()) return std::nullopt;
      const int high = hex_value(segment[index + 1]);
      const int low = hex_value(segment[index + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      index += 2;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/') return std::nullopt;
    decoded += c;
  }
  if (decoded.empty()) return std::nullopt;
  return decoded;
}

// The one named segment after `prefix`, e.g. "/invoke/" + "get_tasks".
std::optional<std::string> single_segment(std::string_view rest) {
  if (rest.find('/') != std::string_view::npos) return std::nullopt;
  return decode_segment(rest);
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
