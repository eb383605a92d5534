/*
 * Checks the command table as plain data, calling no handler.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace vyn {
namespace {

TEST(CommandTableTest, HoldsEveryCommandOnce) {
  const auto table = command_table();
  // Changes with every row added or removed, so a row lost by accident shows up.
  EXPECT_EQ(table.size(), 61u);
  std::set<std::string_view> names;
  for (const CommandSpec& command : table) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    EXPECT_NE(command.handler, nullptr) << command.name;
  }
}

}  // namespace
}  // namespace vyn
