// The embedded interface as the program carries it: every file decompresses
// to a page or image that the host can serve under the right type.
#include "embedded/assets.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vyn::embedded {
namespace {

TEST(EmbeddedAssets, IndexAndIconAreAlwaysPresent) {
  const auto all = paths();
  EXPECT_NE(std::ranges::find(all, "/index.html"), all.end());
  EXPECT_NE(std::ranges::find(all, "/icon.png"), all.end());
  // Views compare byte by byte, so "/assets/..." comes before "/icon.png", and that before
  // "/index.html" ('c' is less than 'n').
  EXPECT_TRUE(std::ranges::is_sorted(all));
}

TEST(EmbeddedAssets, RootMeansIndexAndDecompressesToTheDocument) {
  const auto root = find("/");
  const auto index = find("/index.html");
  // Both optionals are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(root && index);
  EXPECT_EQ(root->bytes, index->bytes);
  EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
  EXPECT_NE(index->bytes.find("<div id=\"root\""), std::string::npos);
  EXPECT_NE(index->bytes.find("<title>vyn</title>"), std::string::npos);
}

TEST(EmbeddedAssets, IconIsAPng) {
  const auto icon = find("/icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->mime_type, "image/png");
  ASSERT_GE(icon->bytes.size(), 24u);
  // These eight bytes are the PNG signature. It holds a non-ASCII byte and both kinds of line end,
  // so an icon altered by a text conversion fails here.
  EXPECT_EQ(icon->bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(EmbeddedAssets, EveryEmbeddedFileDecompresses) {
  for (std::string_view path : paths()) {
    const auto asset = find(path);
    // Fatal, because the next line dereferences the asset.
    ASSERT_TRUE(asset) << path;
    EXPECT_FALSE(asset->mime_type.empty()) << path;
  }
}

TEST(EmbeddedAssets, UnknownPathsAreNotFound) {
  // Lookup is exact: case, the leading slash, a trailing slash and a query all count. A caller
  // that holds a whole request target has to cut the query off first.
  for (std::string_view path : {"", "/nope.html", "index.html", "/index.html/", "/../index.html",
                                "/INDEX.HTML", "/index.html?x=1"}) {
    EXPECT_FALSE(find(path)) << path;
  }
}

TEST(EmbeddedAssets, MimeTypesFollowTheExtension) {
  // Only a dot after the last slash starts an extension: in "/folder.d/file" the dot belongs to
  // the folder, so the type is the fallback, as for "/LICENSE".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-3f2a.js", "text/javascript; charset=utf-8"},
      {"/assets/index-3f2a.css", "text/css; charset=utf-8"},
      {"/icon.png", "image/png"},
      {"/logo.svg", "image/svg+xml"},
      {"/assets/geist.woff2", "font/woff2"},
      {"/assets/geist.woff", "font/woff"},
      {"/manifest.json", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/LICENSE", "application/octet-stream"},
      {"/folder.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace vyn::embedded
