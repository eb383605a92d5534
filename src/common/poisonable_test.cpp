/*
 * Checks that a throwing holder poisons the lock and a normal release does not.
 */
#include "common/poisonable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vyn {
namespace {

TEST(PoisonableTest, AHolderThatThrowsPoisonsTheLock) {
  Poisonable<int> value(1);
  try {
    // Must live inside the try: unwinding destroys it, which sets the flag.
    auto guard = value.lock();
    **guard = 2;
    throw std::runtime_error("failed half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(value.is_poisoned());
  EXPECT_FALSE(value.lock().has_value());

  Poisonable<int> healthy(1);
  { **healthy.lock() = 3; }
  // One star unwraps the expected, the other the guard.
  EXPECT_EQ(**healthy.lock(), 3);
  EXPECT_FALSE(healthy.is_poisoned());
}

}  // namespace
}  // namespace vyn
