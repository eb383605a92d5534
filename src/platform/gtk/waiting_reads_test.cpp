#include "platform/gtk/waiting_reads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vyn::gtk {
namespace {

using Answer = Outcome<std::string>;

TEST(WaitingReadsTest, EachReadIsAnsweredOnceByWhicheverComesFirst) {
  auto reads = std::make_shared<WaitingReads>();
  std::vector<Answer> first;
  std::vector<Answer> second;
  auto answer_first = reads->enter<std::string>([&](Answer answer) { first.push_back(answer); });
  auto answer_second = reads->enter<std::string>([&](Answer answer) { second.push_back(answer); });

  // The owner answers the first read; the owner's going ends the other.
  answer_first(std::string("from the owner"));
  reads->end_all(kOwnerWentAway);
  // What comes after is dropped: an answer the toolkit gives late, and a
  // second ending.
  answer_first(std::string("again"));
  answer_second(std::string("late"));
  reads->end_all(kOwnerWentAway);

  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], Answer(std::string("from the owner")));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], Answer(failure(kOwnerWentAway)));
}

TEST(WaitingReadsTest, AReadEnteredAfterAnEndingWaitsForItsOwnAnswer) {
  auto reads = std::make_shared<WaitingReads>();
  reads->end_all(kOwnerWentAway);
  std::optional<Outcome<bool>> answered;
  auto answer = reads->enter<bool>([&](Outcome<bool> result) { answered = result; });
  EXPECT_FALSE(answered.has_value());
  answer(true);
  EXPECT_EQ(answered, std::optional<Outcome<bool>>(true));
}

TEST(WaitingReadsTest, ALateAnswerOutlivesTheRegister) {
  std::optional<Answer> answered;
  WaitingReads::Done<std::string> answer;
  {
    auto reads = std::make_shared<WaitingReads>();
    answer = reads->enter<std::string>([&](Answer result) { answered = result; });
  }
  // The toolkit's callback holds the register alive.
  answer(std::string("after its owner object went"));
  EXPECT_EQ(answered, std::optional<Answer>(std::string("after its owner object went")));
}

}  // namespace
}  // namespace vyn::gtk
