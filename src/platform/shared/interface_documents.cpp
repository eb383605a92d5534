/*
 * Answers a page's path with bytes, a MIME type and a policy, and sorts addresses into those under
 * the interface's origin and those that may be opened outside. serve_document() asks the asset
 * source first and falls back to the built-in page for the index alone. The policy is computed
 * from the very bytes being served, since it lists a hash for each inline script found in them.
 */
#include "platform/shared/interface_documents.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/sha256.h"
#include "text/ascii_case.h"

namespace vyn::shared {
namespace {

constexpr std::string_view kFallbackPage = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>vyn</title>
<style>
  html, body { margin: 0; height: 100%; background: transparent; font: 14px system-ui, sans-serif; }
  .card { box-sizing: border-box; height: 100%; padding: 24px; background: #fff; color: #1d1d1f;
          border-radius: 12px; border: 1px solid #e5e5ea; }
  h1 { font-size: 18px; margin: 0 0 8px; }
  p { margin: 0; color: #86868b; }
</style>
</head>
<body><div class="card"><h1>vyn</h1>
<p>This build carries no interface. Build with the interface, or run <code>vyn --serve</code>.</p>
</div></body>
</html>
)";

// The bodies of the <script> elements that carry no src attribute.
std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  // Tags are searched in a lower-case copy, so `<SCRIPT>` is found too. ASCII folding keeps every
  // offset, which lets positions found here cut the original `html`; the hash must cover the
  // script's original spelling.
  const std::string folded = text::to_ascii_lower(html);
  size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    const size_t tag_end = folded.find('>', at);
    // An unfinished tag or a missing end tag ends the scan; scripts collected so far are still
    // returned.
    if (tag_end == std::string::npos) break;
    const std::string_view tag = std::string_view(folded).substr(at, tag_end - at);
    const size_t close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    const bool has_source = tag.find(" src=") != std::string_view::npos ||
                            tag.find("\tsrc=") != std::string_view::npos ||
                            tag.find("\nsrc=") != std::string_view::npos;
    // From just after `>` up to `</script`, whitespace and line breaks included, because a browser
    // hashes the element's exact text.
    if (!has_source) scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    // Resuming at the end tag is enough: `</script` does not match `<script`, so the next find
    // moves on to a later element.
    at = close;
  }
  return scripts;
}

bool starts_with_scheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() &&
         text::equals_ignoring_ascii_case(uri.substr(0, scheme.size()), scheme);
}

}  // namespace

std::string content_security_policy(std::string_view html) {
  std::string scripts = "'self'";
  for (std::string_view script : inline_scripts(html)) {
    scripts += " 'sha256-" + sha256_base64(script) + "'";
  }
  return "default-src 'none'; script-src " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
         "connect-src 'self'; media-src 'self'; manifest-src 'self'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'; object-src 'none'";
}

std::optional<ServedDocument> serve_document(const AssetSource& source, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  std::optional<embedded::Asset> asset = source(path);
  // Only the index has a fallback. A missing `/assets/x.js` stays not found and does not answer
  // with an HTML page.
  if (!asset && path == "/index.html") {
    asset = embedded::Asset{"text/html; charset=utf-8", std::string(kFallbackPage)};
  }
  if (!asset) return std::nullopt;
  // The bytes are moved out of `asset`, so the steps below must read `document`.
  ServedDocument document{asset->mime_type, std::move(asset->bytes), {}};
  if (document.mime_type.starts_with("text/html")) {
    document.content_security_policy = content_security_policy(document.bytes);
  } else {
    // Empty HTML holds no scripts, which leaves `script-src 'self'` without hashes.
    document.content_security_policy = content_security_policy({});
  }
  return document;
}

bool is_under_origin(std::string_view uri, std::string_view origin) {
  return uri == origin || (uri.starts_with(origin) && uri[origin.size()] == '/');
}

std::optional<std::string> path_under_origin(std::string_view uri, std::string_view origin) {
  if (!is_under_origin(uri, origin)) return std::nullopt;
  std::string_view path = uri.substr(origin.size());
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) return std::string("/");
  return std::string(path);
}

bool may_open_externally(std::string_view uri) {
  return starts_with_scheme(uri, "http://") || starts_with_scheme(uri, "https://") ||
         starts_with_scheme(uri, "mailto:");
}

}  // namespace vyn::shared
