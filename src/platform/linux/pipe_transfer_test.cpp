/*
 * These tests run real pipes through read_pipe and write_pipe, with no second thread: callbacks
 * store their answer in an optional, and turn_until turns the default main context until it is
 * filled. A descriptor given to a transfer is closed by it, so the tests close only the ends they
 * kept.
 */
#include "platform/linux/pipe_transfer.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace vyn {
namespace {

using namespace std::chrono_literals;

// Turns the default main context until `done` holds, for at most 5 s.
template <typename Done>
bool turn_until(Done done) {
  // Monotonic microseconds, so a change of the wall clock cannot stretch or cut the 5 s.
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // FALSE keeps the iteration from blocking; otherwise a quiet loop would never get back to the
    // deadline check. The short sleep keeps the wait from spinning.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Has no destructor on purpose of ownership: each end belongs to whoever it is handed to, and
// closing it here too could hit a reused descriptor number.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
};

TEST(PipeTransferTest, WhatIsWrittenIsReadToTheEnd) {
  Pipe pipe;
  // More than a pipe holds at once: both sides take turns on the loop.
  const std::string text(300'000, 'x');
  std::optional<Status> wrote;
  std::optional<Outcome<std::string>> read;
  write_pipe(pipe.write_end, text, 5000ms, [&](Status status) { wrote = status; });
  // The default limit of 1 << 20 = 1,048,576 bytes leaves room for the 300,000 sent.
  read_pipe(pipe.read_end, PipeLimits{}, [&](Outcome<std::string> bytes) { read = bytes; });
  ASSERT_TRUE(turn_until([&] { return wrote && read; }));
  EXPECT_TRUE(wrote->has_value());
  ASSERT_TRUE(read->has_value()) << read->error();
  EXPECT_EQ(**read, text);
}

TEST(PipeTransferTest, AReadStopsAtItsSizeAndItsTime) {
  {
    Pipe pipe;
    std::optional<Outcome<std::string>> read;
    read_pipe(pipe.read_end, PipeLimits{.max_bytes = 4, .limit = 5000ms},
              [&](Outcome<std::string> bytes) { read = bytes; });
    // The 8 bytes fit in the pipe, so this plain write returns before the loop turns. The write
    // end stays open, so the failure comes from the size and not from an end of data.
    ASSERT_EQ(write(pipe.write_end, "too long", 8), 8);
    ASSERT_TRUE(turn_until([&] { return read.has_value(); }));
    ASSERT_FALSE(read->has_value());
    EXPECT_NE(read->error().find("larger than 4 bytes"), std::string::npos) << read->error();
    close(pipe.write_end);
  }
  {
    // A writer that never closes its end.
    Pipe pipe;
    std::optional<Outcome<std::string>> read;
    // Nothing is written and the other end stays open, so only the 50 ms timer can end this read.
    read_pipe(pipe.read_end, PipeLimits{.max_bytes = 100, .limit = 50ms},
              [&](Outcome<std::string> bytes) { read = bytes; });
    ASSERT_TRUE(turn_until([&] { return read.has_value(); }));
    ASSERT_FALSE(read->has_value());
    EXPECT_NE(read->error().find("in time"), std::string::npos) << read->error();
    close(pipe.write_end);
  }
}

TEST(PipeTransferTest, AReaderThatLeftEndsTheWriteWithoutASignal) {
  Pipe pipe;
  // Closed before the write starts, so the first attempt meets EPIPE. The answer must be a failure
  // that reaches the callback.
  close(pipe.read_end);
  std::optional<Status> wrote;
  // SIGPIPE would end the test program.
  write_pipe(pipe.write_end, "nobody reads this", 5000ms, [&](Status status) { wrote = status; });
  ASSERT_TRUE(turn_until([&] { return wrote.has_value(); }));
  EXPECT_FALSE(wrote->has_value());
}

}  // namespace
}  // namespace vyn
