// The interface documents carried inside the program. Each file of the built
// ui/ is stored Brotli-compressed and decompressed when it is served.
// Thread-safe: the table is constant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::embedded {

struct Asset {
  std::string mime_type;
  std::string bytes;  // decompressed content
};

// Returns the asset served under `path` ("/index.html", "/icon.png",
// "/assets/..."), or nullopt when there is none. "/" means "/index.html".
std::optional<Asset> find(std::string_view path);

// The Content-Type for a path, by its extension ("application/octet-stream"
// for an unknown one).
std::string_view mime_type_for(std::string_view path);

// Every embedded path, for tests and diagnostics.
std::vector<std::string_view> paths();

}  // namespace vyn::embedded
