// The interface documents in WebKitGTK: served under the program's own URI
// scheme, as "vyn://app/index.html", with the pictures the pages show under
// "vyn://app/media/" (platform/shared/interface_media.h). What is served,
// with which policy, and which addresses may leave for the default
// application are the same for every desktop
// (platform/shared/interface_documents.h).
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/shared/interface_documents.h"
#include "platform/shared/interface_media.h"

namespace vyn::gtk {

inline constexpr const char* kScheme = "vyn";
inline constexpr const char* kOrigin = "vyn://app";
inline constexpr const char* kEntryUri = "vyn://app/index.html";

using shared::AssetSource;
using shared::may_open_externally;
using shared::serve_document;
using shared::ServedDocument;

// Whether a navigation to `uri` stays inside the interface documents.
inline bool is_interface_uri(std::string_view uri) { return shared::is_under_origin(uri, kOrigin); }

// Serves `assets` to every view of `context` under kScheme, a scheme marked
// secure and CORS-enabled: each document with its type and policy, never
// cached; and the pictures in `media`, read off the event loop (a large
// image must not hold it up). Any other address is not found. Event-loop
// thread; `assets` must outlive `context`.
void serve_interface_documents(WebKitWebContext* context, const AssetSource& assets,
                               const shared::MediaFolders& media = {});

}  // namespace vyn::gtk
