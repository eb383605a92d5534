/*
 * Draws fifty tokens and checks their length, alphabet and uniqueness, then tries the comparison
 * on equal, differing, shorter and empty texts.
 */
#include "host/access_token.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vyn::host {
namespace {

TEST(AccessToken, IsLongUrlSafeAndFresh) {
  std::set<std::string> seen;
  for (int round = 0; round < 50; ++round) {
    auto token = new_access_token();
    ASSERT_TRUE(token);
    // Six bits a character: 256 / 6 is 42.7, rounded up to 43.
    EXPECT_EQ(token->size(), 43u);  // 256 bits in base64url
    EXPECT_EQ(token->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_TRUE(seen.insert(*token).second);
  }
  EXPECT_TRUE(same_token("abc", "abc"));
  EXPECT_FALSE(same_token("abd", "abc"));
  EXPECT_FALSE(same_token("ab", "abc"));
  EXPECT_FALSE(same_token("", "abc"));
}

}  // namespace
}  // namespace vyn::host
