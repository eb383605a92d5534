// Three computers make random changes to the day plan, with clocks that
// disagree and sometimes go back, restart now and then, compact their logs,
// and hear of each other in a random order, often only in part (a log cut
// anywhere, even inside a line). Once every computer's files have reached
// every other, the three lists are equal, and equal to the merge of all the
// files read whole; so are the focus histories. Seeded: every run is the same.
#include <gtest/gtest.h>

#include <random>

#include "services/sync_service/sync_test_support.h"
#include "services/task_service/task_test_support.h"

namespace vyn {
namespace {

using testing::Computer;
using testing::deliver;

class World {
 public:
  explicit World(uint32_t seed) : random_(seed) {
    const uint64_t start = 1'765'000'000'000;
    // The second computer's clock half an hour behind, the third's 20 s ahead.
    computers_.push_back(std::make_unique<Computer>(start));
    computers_.push_back(std::make_unique<Computer>(start - 30 * 60'000));
    computers_.push_back(std::make_unique<Computer>(start + 20'000));
  }

  void step() {
    Computer& here = pick();
    // Time passes, and now and then the clock is set back.
    if (chance(10)) {
      here.app.clock.set(here.app.clock.now_ms() - number(0, 3'000));
    } else {
      here.app.clock.advance(number(0, 5'000));
    }
    const Json tasks = here.tasks();
    const auto some_task = [&]() -> std::string {
      return tasks[number(0, tasks.size() - 1)]["id"].get<std::string>();
    };
    const uint64_t roll = number(0, 99);
    if (roll < 25 || tasks.empty()) {
      here.create("Task " + std::to_string(++made_));
    } else if (roll < 50) {
      Json fields = Json::object();
      if (chance(60)) fields["title"] = "Title " + std::to_string(number(0, 999));
      if (chance(30)) fields["duration"] = number(1, 4) * 300;
      if (chance(30)) fields["scheduledTime"] = "0" + std::to_string(number(0, 9)) + ":30";
      if (chance(30)) {
        const char* statuses[] = {"pending", "in_progress", "completed"};
        fields["status"] = statuses[number(0, 2)];
      }
      here.update(some_task(), fields);
    } else if (roll < 58) {
      here.app.ok("delete_task", {{"id", some_task()}});
    } else if (roll < 64) {
      here.app.ok(chance(50) ? "complete_task" : "restore_task", {{"id", some_task()}});
    } else if (roll < 70) {
      here.app.ok("start_timer", {{"input", {{"taskId", some_task()}, {"duration", 300}}}});
      here.app.clock.advance(number(1'000, 200'000));
      here.app.ok(chance(50) ? "stop_timer" : "complete_timer");
    } else if (roll < 71) {
      here.app.restart();
    } else if (roll < 73) {
      // Off for a while, and the others' files arrive meanwhile.
      here.app.app.reset();
      for (auto& other : computers_) {
        if (other.get() == &here || chance(30)) continue;
        const size_t size = testing::read_file(other->log_path()).size();
        testing::copy_folder(*other, here,
                             chance(30) ? std::optional<size_t>(number(0, size)) : std::nullopt);
      }
      here.app.restart();
    } else if (roll < 76) {
      here.app.app->state().sync->compact_soon();
      here.run_loop();
    } else {
      Computer& there = pick();
      if (&there == &here) return;
      const std::string log = testing::read_file(here.log_path());
      // Often only part of the log: cut anywhere, even inside a line.
      if (chance(40)) {
        deliver(here, there, number(0, log.size()));
      } else {
        deliver(here, there);
      }
    }
  }

  // Every computer's folder to every other, until nothing moves.
  void deliver_everything() {
    for (int round = 0; round < 6; ++round) {
      std::vector<std::string> before;
      for (auto& computer : computers_) before.push_back(testing::read_file(computer->log_path()));
      for (auto& from : computers_) {
        for (auto& to : computers_) {
          if (from != to) deliver(*from, *to);
        }
      }
      std::vector<std::string> after;
      for (auto& computer : computers_) after.push_back(testing::read_file(computer->log_path()));
      if (before == after) return;
    }
    ADD_FAILURE() << "the computers kept changing their logs";
  }

  std::vector<std::unique_ptr<Computer>>& computers() { return computers_; }

 private:
  Computer& pick() { return *computers_[number(0, computers_.size() - 1)]; }
  uint64_t number(uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(random_);
  }
  bool chance(int percent) { return number(0, 99) < static_cast<uint64_t>(percent); }

  std::mt19937_64 random_;
  std::vector<std::unique_ptr<Computer>> computers_;
  int made_ = 0;
};

TEST(SyncPropertyTest, EveryComputerEndsWithTheReferenceMerge) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    World world(seed);
    for (int step = 0; step < 90; ++step) world.step();
    world.deliver_everything();

    std::vector<std::filesystem::path> folders;
    for (auto& computer : world.computers()) folders.push_back(computer->own_folder());
    const DayPlanMerge reference = testing::reference_merge(folders);
    const Json expected = to_json(reference.tasks());
    std::set<std::pair<uint64_t, std::string>> expected_sessions;
    for (const auto& [id, state] : reference.sessions()) {
      expected_sessions.emplace(state.session.start_time, state.session.task_id.value_or(""));
    }
    const Json first_history = world.computers()[0]->history();
    for (auto& computer : world.computers()) {
      EXPECT_EQ(computer->tasks(), expected) << computer->id();
      EXPECT_EQ(testing::stored(computer->app)["tasks"], expected) << computer->id();
      const Json history = computer->history();
      EXPECT_EQ(history, first_history) << computer->id();
      std::set<std::pair<uint64_t, std::string>> sessions;
      for (const Json& session : history) {
        sessions.emplace(session["startTime"].get<uint64_t>(),
                         session["taskId"].is_null() ? "" : session["taskId"].get<std::string>());
      }
      EXPECT_EQ(sessions, expected_sessions) << computer->id();
    }
    EXPECT_FALSE(expected.empty());
  }
}

}  // namespace
}  // namespace vyn
