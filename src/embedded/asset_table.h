// The compressed asset table written at build time by tools/embed_assets.cpp.
// Internal to src/embedded; constant data, safe from any thread.
#pragma once

#include <cstddef>
#include <span>

namespace vyn::embedded::detail {

struct CompressedAsset {
  const char* path;  // "/index.html", "/assets/index-abc.js"
  const unsigned char* data;
  size_t compressed_size;
  size_t size;  // decompressed
};

// Sorted by path.
std::span<const CompressedAsset> compressed_assets();

}  // namespace vyn::embedded::detail
