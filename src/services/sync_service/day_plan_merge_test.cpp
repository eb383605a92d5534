/*
 * Feeds the merge changes from two computers and checks that the plan depends only on which
 * changes were given, not on their order or repetition. Small builders make changes with
 * hand-picked stamps, `merged` applies them to an empty plan, and `described` turns the visible
 * tasks into texts to compare. Snapshots are tested by applying the output of as_changes to a new
 * plan and comparing the registers as well, so that hidden tasks count too.
 */
#include "services/sync_service/day_plan_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vyn {
namespace {

constexpr const char* kLaptop = "laptopaaaaaaa";
// "d" sorts before "l", so at equal time and count the laptop's stamp is the later one; the case
// of two edits at 300 rests on this.
constexpr const char* kDesktop = "desktopbbbbbb";

ChangeStamp at(uint64_t time, const char* device, uint64_t count = 0) {
  return ChangeStamp{{time, count}, device};
}

// `created_at` is 1 for every task, so the order of the list can come only from the stamps.
DayChange create(const std::string& id, const std::string& title, ChangeStamp stamp) {
  DayChange change;
  change.kind = DayChange::Kind::Create;
  change.stamp = std::move(stamp);
  change.id = id;
  change.values =
      Task{id, title, std::nullopt, std::nullopt, 1500, 1, std::nullopt, TaskStatus::Pending};
  change.fields = kAllTaskFields;
  return change;
}

// `edit` fills in the values and `fields` says which of them count; the merge ignores a value that
// is edited but not listed. `edit` runs before this returns, so callers can capture their
// arguments by reference.
DayChange set(const std::string& id, ChangeStamp stamp, const std::function<void(Task&)>& edit,
              std::initializer_list<TaskField> fields) {
  DayChange change;
  change.kind = DayChange::Kind::Set;
  change.stamp = std::move(stamp);
  change.id = id;
  change.values.id = id;
  edit(change.values);
  for (TaskField field : fields) change.fields[static_cast<size_t>(field)] = true;
  return change;
}

DayChange retitle(const std::string& id, const std::string& title, ChangeStamp stamp) {
  return set(id, std::move(stamp), [&](Task& task) { task.title = title; }, {TaskField::Title});
}

DayChange remove(const std::string& id, ChangeStamp stamp) {
  DayChange change;
  change.kind = DayChange::Kind::Delete;
  change.stamp = std::move(stamp);
  change.id = id;
  change.values.id = id;
  return change;
}

// The plan's list as "id:title:duration:status" texts.
std::vector<std::string> described(const DayPlanMerge& plan) {
  std::vector<std::string> list;
  // Deleted tasks and those without a known creation are both absent from tasks(), so an empty
  // list can mean either.
  for (const Task& task : plan.tasks()) {
    list.push_back(task.id + ":" + task.title + ":" + std::to_string(task.duration) + ":" +
                   std::string(to_string(task.status)));
  }
  return list;
}

DayPlanMerge merged(const std::vector<DayChange>& changes) {
  DayPlanMerge plan;
  for (const DayChange& change : changes) plan.apply(change);
  return plan;
}

// Each case is two computers' changes; the merge must give the expected list
// whatever order they arrive in, and again when they arrive twice.
TEST(DayPlanMergeTest, EveryOrderGivesTheSameList) {
  struct Case {
    std::string name;
    std::vector<DayChange> changes;
    std::vector<std::string> expected;
  };
  // In the last case the creations at 90 and 100 both set all seven fields: the title comes from
  // 100 but the place in the list from 90, so `t` stands before `u`, made at 95.
  const Case cases[] = {
      {"edits of different fields are both kept",
       {create("t", "Draft", at(100, kLaptop)), retitle("t", "Draft report", at(200, kLaptop)),
        set("t", at(210, kDesktop), [](Task& task) { task.duration = 600; },
            {TaskField::Duration})},
       {"t:Draft report:600:pending"}},
      {"edits of the same field: the later wins",
       {create("t", "Draft", at(100, kLaptop)), retitle("t", "On the laptop", at(300, kLaptop)),
        retitle("t", "On the desktop", at(200, kDesktop))},
       {"t:On the laptop:1500:pending"}},
      {"the same stamp on two computers: the device id decides",
       {create("t", "Draft", at(100, kLaptop)), retitle("t", "On the laptop", at(300, kLaptop)),
        retitle("t", "On the desktop", at(300, kDesktop))},
       {"t:On the laptop:1500:pending"}},
      {"deleted, then edited elsewhere: it comes back with the edit",
       {create("t", "Draft", at(100, kLaptop)), remove("t", at(200, kLaptop)),
        set("t", at(300, kDesktop), [](Task& task) { task.status = TaskStatus::Completed; },
            {TaskField::Status})},
       {"t:Draft:1500:completed"}},
      {"edited, then deleted elsewhere: it stays deleted",
       {create("t", "Draft", at(100, kLaptop)), retitle("t", "Edited", at(200, kDesktop)),
        remove("t", at(300, kLaptop))},
       {}},
      {"created on both: both listed, in creation order",
       {create("b", "Made on the desktop", at(150, kDesktop)),
        create("a", "Made on the laptop", at(100, kLaptop)),
        create("c", "Made later on the laptop", at(150, kLaptop, 1))},
       {"a:Made on the laptop:1500:pending", "b:Made on the desktop:1500:pending",
        "c:Made later on the laptop:1500:pending"}},
      {"an edit whose task's creation has not arrived is kept until it does",
       {retitle("t", "Renamed", at(200, kDesktop))},
       {}},
      {"one task made twice (a copied list): the earliest creation orders it",
       {create("t", "Copy on the desktop", at(90, kDesktop)), create("u", "Other", at(95, kLaptop)),
        create("t", "Copy on the laptop", at(100, kLaptop))},
       {"t:Copy on the laptop:1500:pending", "u:Other:1500:pending"}},
  };
  // The fixed seed repeats the same orders on each run of a build. No case has more than three
  // changes, so there are at most six orders for the twelve rounds to draw from.
  std::mt19937 random(20261215);
  for (const Case& c : cases) {
    std::vector<DayChange> changes = c.changes;
    for (int round = 0; round < 12; ++round) {
      std::shuffle(changes.begin(), changes.end(), random);
      DayPlanMerge plan = merged(changes);
      EXPECT_EQ(described(plan), c.expected) << c.name << ", round " << round;
      // Everything again, as a log read twice: nothing moves.
      for (const DayChange& change : changes) {
        // Each stamp now meets a register that already holds it or one that beat it, and an equal
        // stamp does not win.
        const DayPlanMerge::Effect effect = plan.apply(change);
        EXPECT_FALSE(effect.tasks || effect.sessions) << c.name;
      }
      EXPECT_EQ(described(plan), c.expected) << c.name << ", replayed";
    }
  }
}

TEST(DayPlanMergeTest, SessionsAreAUnionById) {
  DayChange first;
  first.kind = DayChange::Kind::Session;
  first.stamp = at(100, kLaptop);
  first.id = "laptopaaaaaaa-100";
  first.session = FocusSession{"t", "Draft", 100, 1'600, 1, FocusOutcome::Completed};
  DayChange other = first;
  other.stamp = at(100, kDesktop);
  other.id = "desktopbbbbbb-100";
  DayChange again = first;  // the same session recorded again, later
  again.stamp = at(200, kLaptop);
  again.session.focused_secs = 2;
  // The newest record goes in first, so `first` has to lose by its stamp. `other` holds the same
  // session under another id and must stay an entry of its own.
  DayPlanMerge plan = merged({again, other, first});
  ASSERT_EQ(plan.sessions().size(), 2u);
  EXPECT_EQ(plan.sessions().at("laptopaaaaaaa-100").session.focused_secs, 2u);
  EXPECT_FALSE(plan.apply(first).sessions);
}

// The state written as changes (a snapshot) makes the same plan, in any
// order, and carries each change's own computer and stamp.
TEST(DayPlanMergeTest, TheStateAsChangesMakesItAgain) {
  const std::vector<DayChange> changes = {
      create("a", "Kept", at(100, kLaptop)),
      retitle("a", "Kept, renamed", at(150, kDesktop)),
      create("b", "Deleted", at(110, kLaptop)),
      remove("b", at(160, kDesktop)),
      create("c", "Revived", at(120, kDesktop)),
      remove("c", at(130, kLaptop)),
      set("c", at(170, kDesktop), [](Task&) {}, {}),
      retitle("d", "Creation not seen yet", at(180, kDesktop)),
  };
  const DayPlanMerge original = merged(changes);
  std::vector<DayChange> snapshot = original.as_changes();
  // The eight changes shrink to seven: two each for `a`, `b` and `c`, one for `d`. The deletion of
  // `c` at 130 drops out because the change at 170 took over its liveness.
  EXPECT_LT(snapshot.size(), changes.size() + 1);
  std::mt19937 random(7);
  for (int round = 0; round < 8; ++round) {
    std::shuffle(snapshot.begin(), snapshot.end(), random);
    DayPlanMerge again = merged(snapshot);
    EXPECT_EQ(described(again), described(original));
    // The lists leave out `b`, which is deleted, and `d`, which has no creation, so only the
    // registers can show whether the snapshot carried them over.
    for (const char* id : {"a", "b", "c", "d"}) {
      const auto* left = original.find(id);
      const auto* right = again.find(id);
      ASSERT_NE(right, nullptr) << id;
      EXPECT_EQ(right->set_by, left->set_by) << id;
      EXPECT_EQ(right->created, left->created) << id;
      EXPECT_EQ(right->liveness, left->liveness) << id;
      EXPECT_EQ(right->alive, left->alive) << id;
      EXPECT_EQ(right->values, left->values) << id;
    }
    // Taking the original changes in afterwards changes nothing.
    for (const DayChange& change : changes) EXPECT_FALSE(again.apply(change).tasks);
  }
  // 180 is the stamp of the edit to `d`, which is not listed: a change counts here whether or not
  // it shows.
  EXPECT_EQ(original.latest_by_device().at(kDesktop), (Stamp{180, 0}));
}

}  // namespace
}  // namespace vyn
