/*
 * Checks the policy, the serving of documents and the address rules against small in-memory
 * sources and tables of addresses. Expected hashes are computed with sha256_base64() from the
 * script bodies, so the tests pin which bytes are hashed and in what order. No embedded file is
 * needed, because serve_document() takes its source as a function.
 */
#include "platform/shared/interface_documents.h"

#include <gtest/gtest.h>

#include "common/sha256.h"

namespace vyn::shared {
namespace {

// The index page mixes the cases the script search must tell apart: a plain inline script, an
// upper-case tag with a src attribute, and an inline script whose tag holds a line break. It
// answers to "/index.html" but not to "/", so asking for "/" works only if the path is mapped
// first.
std::optional<embedded::Asset> two_files(std::string_view path) {
  if (path == "/index.html") {
    return embedded::Asset{"text/html; charset=utf-8",
                           "<html><script>var a = 1;</script><SCRIPT type=module src=\"/x.js\">"
                           "</SCRIPT><script\n>b()</script></html>"};
  }
  if (path == "/x.js") return embedded::Asset{"text/javascript; charset=utf-8", "go()"};
  return std::nullopt;
}

TEST(InterfaceDocumentsTest, ThePolicyAllowsOnlyTheDocumentsOwnInlineScripts) {
  const std::string policy = content_security_policy(
      "<script>var a = 1;</script><script src=\"/x.js\"></script><script\n>b()</script>");
  // The closing "';" right after the second hash shows that the script with a src attribute added
  // no third one.
  EXPECT_NE(policy.find("script-src 'self' 'sha256-" + sha256_base64("var a = 1;") + "' 'sha256-" +
                        sha256_base64("b()") + "';"),
            std::string::npos)
      << policy;
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
  EXPECT_NE(content_security_policy("").find("script-src 'self';"), std::string::npos);
}

TEST(InterfaceDocumentsTest, DocumentsAreServedWithTypeAndPolicyAndAPageStandsInForAMissingUi) {
  auto page = serve_document(two_files, "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
  // Guards the order of steps in serve_document(): a policy computed from bytes already moved away
  // would lack the hashes of this page.
  EXPECT_EQ(page->content_security_policy, content_security_policy(page->bytes));
  auto script = serve_document(two_files, "/x.js");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->bytes, "go()");
  EXPECT_EQ(script->content_security_policy, content_security_policy(""));
  EXPECT_FALSE(serve_document(two_files, "/y.js").has_value());

  // A source that finds nothing stands for a program without an interface: the index gets the
  // built-in page, while other paths are still not found.
  const AssetSource nothing = [](std::string_view) { return std::optional<embedded::Asset>(); };
  auto fallback = serve_document(nothing, "/index.html");
  ASSERT_TRUE(fallback.has_value());
  EXPECT_NE(fallback->bytes.find("This build carries no interface"), std::string::npos);
  EXPECT_FALSE(serve_document(nothing, "/x.js").has_value());
}

TEST(InterfaceDocumentsTest, AddressesUnderAnOriginAndTheirPaths) {
  struct Case {
    const char* uri;
    const char* origin;
    std::optional<std::string> path;
  };
  // The refused rows each break one part of the rule: a longer host that merely begins with the
  // origin, another scheme, the origin appearing later in the address, and another host.
  const Case cases[] = {
      {"vyn://app/index.html", "vyn://app", "/index.html"},
      {"vyn://app", "vyn://app", "/"},
      {"https://app.vyn.localhost/", "https://app.vyn.localhost", "/"},
      {"https://app.vyn.localhost/assets/a.js?v=1#top", "https://app.vyn.localhost",
       "/assets/a.js"},
      {"https://app.vyn.localhost.example/", "https://app.vyn.localhost", std::nullopt},
      {"https://app.vyn.localhostx/index.html", "https://app.vyn.localhost", std::nullopt},
      {"http://app.vyn.localhost/index.html", "https://app.vyn.localhost", std::nullopt},
      {"https://example.com/https://app.vyn.localhost/", "https://app.vyn.localhost", std::nullopt},
      {"vyn://other/index.html", "vyn://app", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_under_origin(c.uri, c.origin), c.path) << c.uri;
    // Ties the two functions together: a path is given exactly when the address counts as under
    // the origin.
    EXPECT_EQ(is_under_origin(c.uri, c.origin), c.path.has_value()) << c.uri;
  }
}

TEST(InterfaceDocumentsTest, OnlyWebAndMailAddressesLeaveForTheDefaultProgram) {
  for (const char* uri : {"https://example.com/", "HTTP://example.com", "mailto:a@example.com",
                          "MailTo:a@example.com"}) {
    EXPECT_TRUE(may_open_externally(uri)) << uri;
  }
  // "https:" lacks the slashes and "mailto:" has nothing after the scheme, so both are refused
  // along with the foreign schemes.
  for (const char* uri :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "vyn://app/index.html",
        "https:", "mailto:", "data:text/html,x", "ms-settings:privacy", ""}) {
    EXPECT_FALSE(may_open_externally(uri)) << uri;
  }
}

}  // namespace
}  // namespace vyn::shared
