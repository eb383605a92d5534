/*
 * Checks the form of new_uuid() and that two calls differ.
 */
#include "common/uuid.h"

#include <gtest/gtest.h>

#include <regex>

namespace vyn {
namespace {

TEST(UuidTest, UuidsAreVersion4) {
  // The top bits 10 of byte 8 leave only 8, 9, a or b there.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string first = new_uuid();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, new_uuid());
}

}  // namespace
}  // namespace vyn
