#include "host/event_broadcaster.h"

#include <gtest/gtest.h>

namespace vyn::host {
namespace {

TEST(EventStreamFormat, OneCompactJsonLinePerEvent) {
  EXPECT_EQ(format_event("quick_note:opened", nullptr), "event: quick_note:opened\ndata: null\n\n");
  EXPECT_EQ(format_event("tasks:changed", Json::parse(R"([{"title": "a\nb"}])")),
            "event: tasks:changed\ndata: [{\"title\":\"a\\nb\"}]\n\n");
  // Text that is not UTF-8 is replaced rather than ending the stream.
  EXPECT_EQ(format_event("clipboard:captured", Json(std::string("\xff"))),
            "event: clipboard:captured\ndata: \"\xEF\xBF\xBD\"\n\n");
}

}  // namespace
}  // namespace vyn::host
