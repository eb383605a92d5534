/*
 * Serves files from the compressed table built into the program. find() maps a request path to a
 * table entry, picks its MIME type from the extension and decompresses it into a fresh buffer on
 * each call, with nothing cached. The table is only read, so calls share no changing state.
 */
#include "embedded/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "embedded/asset_table.h"

namespace vyn::embedded {
namespace {

using detail::CompressedAsset;

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMimeTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
}};

// Binary search, which relies on the table being sorted by path. lower_bound gives the first path
// not less than the one asked for, so it must still be compared: "/index.htm" could land on
// "/index.html".
const CompressedAsset* find_compressed(std::string_view path) {
  const auto assets = detail::compressed_assets();
  auto found = std::ranges::lower_bound(
      assets, path, {}, [](const CompressedAsset& a) { return std::string_view(a.path); });
  if (found == assets.end() || std::string_view(found->path) != path) return nullptr;
  return &*found;
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot counts only after the last slash, so "/v1.2/app" has no extension. Only the last dot
  // matters: "/app.js.map" is looked up as ".map". The match is case-sensitive.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [known, type] : kMimeTypes) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<Asset> find(std::string_view path) {
  // Replaced before the search, so that the MIME type is also taken from ".html".
  if (path == "/") path = "/index.html";
  const CompressedAsset* asset = find_compressed(path);
  if (asset == nullptr) return std::nullopt;
  Asset result{std::string(mime_type_for(path)), std::string(asset->size, '\0')};
  // In and out: the decoder takes the room in the buffer and leaves the number of bytes written,
  // which must equal the table's size, or the tail would still be zero bytes.
  size_t size = asset->size;
  const BrotliDecoderResult decoded = BrotliDecoderDecompress(
      asset->compressed_size, asset->data, &size, reinterpret_cast<uint8_t*>(result.bytes.data()));
  // The table is written by our own build step, so a failure here means a
  // damaged binary; answering "not found" beats serving half a file.
  if (decoded != BROTLI_DECODER_RESULT_SUCCESS || size != asset->size) return std::nullopt;
  return result;
}

// The views point at the table's own strings and come in its sorted order. "/" is not added,
// though find() accepts it.
std::vector<std::string_view> paths() {
  std::vector<std::string_view> result;
  for (const CompressedAsset& asset : detail::compressed_assets()) result.emplace_back(asset.path);
  return result;
}

}  // namespace vyn::embedded
