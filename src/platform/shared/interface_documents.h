// The interface documents as the web views receive them: the embedded files
// (or a built-in page when the program was built without the interface),
// each with its MIME type and a Content-Security-Policy that allows nothing
// from outside the program and only the inline scripts the document itself
// carries; and which addresses stay inside the interface or may leave it.
// Thread-safe: pure functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "embedded/assets.h"

namespace vyn::shared {

using AssetSource = std::function<std::optional<embedded::Asset>(std::string_view path)>;

struct ServedDocument {
  std::string mime_type;
  std::string bytes;
  std::string content_security_policy;
};

// The document under `path` ("/index.html", "/assets/x.js"), or nullopt
// (not found). When `source` has no "/index.html" at all, "/" and
// "/index.html" answer a built-in page saying the interface is missing.
std::optional<ServedDocument> serve_document(const AssetSource& source, std::string_view path);

// The policy for an HTML document: scripts only from the program itself plus
// the exact inline scripts found in `html` (by their SHA-256), no remote
// origin for anything, no plug-ins, no framing, no form posts.
std::string content_security_policy(std::string_view html);

// Whether `uri` is `origin` ("vyn://app", "https://app.vyn.localhost") or a
// path under it. The origin is compared exactly, so "https://app.vyn.localhost.example/" is not.
bool is_under_origin(std::string_view uri, std::string_view origin);

// The path of `uri` under `origin` without query or fragment ("/" for the
// origin itself), or nullopt when `uri` is not under it.
std::optional<std::string> path_under_origin(std::string_view uri, std::string_view origin);

// Whether `uri` may be handed to the user's default application: only http,
// https and mailto addresses.
bool may_open_externally(std::string_view uri);

}  // namespace vyn::shared
