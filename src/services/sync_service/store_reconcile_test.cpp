/*
 * Builds day plans from hand-made changes and checks which deltas and sessions the two reconcile
 * functions report. The table test applies a case's own changes to `known`, copies that into
 * `plan` and applies the changes from elsewhere on top, so `plan` starts from what `known` holds.
 * The deltas are then turned into short texts, which makes each expectation a readable list whose
 * order counts.
 */
#include "services/sync_service/store_reconcile.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The stamps within each case differ in time, so which of these ids sorts first does not decide a
// result.
constexpr const char* kHere = "hereaaaaaaaaa";
constexpr const char* kThere = "therebbbbbbbb";

Task task(const std::string& id, const std::string& title) {
  return Task{id, title, std::nullopt, std::nullopt, 1500, 1, std::nullopt, TaskStatus::Pending};
}

DayChange created(const Task& values, uint64_t time, const char* device) {
  DayChange change;
  change.kind = DayChange::Kind::Create;
  change.stamp = {{time, 0}, device};
  change.id = values.id;
  change.values = values;
  change.fields = kAllTaskFields;
  return change;
}

// Marks the title alone as set; the other values are defaults and not part of the change.
DayChange retitled(const std::string& id, const std::string& title, uint64_t time,
                   const char* device) {
  DayChange change;
  change.kind = DayChange::Kind::Set;
  change.stamp = {{time, 0}, device};
  change.id = id;
  change.values.id = id;
  change.values.title = title;
  change.fields[static_cast<size_t>(TaskField::Title)] = true;
  return change;
}

DayChange deleted(const std::string& id, uint64_t time, const char* device) {
  DayChange change;
  change.kind = DayChange::Kind::Delete;
  change.stamp = {{time, 0}, device};
  change.id = id;
  change.values.id = id;
  return change;
}

// Names the fields of a Set only, since a Create stands for the whole task and a Delete for none
// of it. A Set with no field marked reads "set a", which is how a task put back after its deletion
// appears.
std::vector<std::string> described(const std::vector<TaskDelta>& deltas) {
  std::vector<std::string> list;
  for (const TaskDelta& delta : deltas) {
    std::string text = delta.kind == DayChange::Kind::Create   ? "create "
                       : delta.kind == DayChange::Kind::Delete ? "delete "
                                                               : "set ";
    text += delta.values.id;
    for (size_t k = 0; k < kTaskFieldCount && delta.kind == DayChange::Kind::Set; ++k) {
      if (delta.fields[k]) text += " " + std::string(field_name(static_cast<TaskField>(k)));
    }
    list.push_back(text);
  }
  return list;
}

// What this computer's files held (`own`), what the others' brought since
// (`elsewhere`), what the store holds: only what the store alone knows
// becomes a change.
TEST(StoreReconcileTest, OnlyWhatTheStoreAloneKnowsBecomesAChange) {
  struct Case {
    std::string name;
    std::vector<DayChange> own;
    std::vector<DayChange> elsewhere;
    std::vector<Task> stored;
    std::vector<std::string> expected;
  };
  const Task a = task("a", "One");
  const Task b = task("b", "Two");
  // When edited elsewhere, the title differs between store and plan, but `known` has it set at
  // time 1 and `plan` at time 5, so no delta results. When edited here, both have it set at time
  // 1, so the store's title becomes a change.
  const Case cases[] = {
      {"the first start: every task", {}, {}, {a, b}, {"create a", "create b"}},
      {"all known", {created(a, 1, kHere)}, {}, {a}, {}},
      {"edited here after the log was written",
       {created(a, 1, kHere)},
       {},
       {task("a", "One, edited")},
       {"set a title"}},
      {"edited elsewhere while this one was off: the plan's value stands",
       {created(a, 1, kHere)},
       {retitled("a", "Edited there", 5, kThere)},
       {a},
       {}},
      {"removed here after the log was written",
       {created(a, 1, kHere), created(b, 2, kHere)},
       {},
       {a},
       {"delete b"}},
      {"made elsewhere while this one was off: not deleted",
       {created(a, 1, kHere)},
       {created(b, 5, kThere)},
       {a},
       {}},
      {"deleted elsewhere while off: stays deleted",
       {created(a, 1, kHere)},
       {deleted("a", 5, kThere)},
       {a},
       {}},
      {"deleted as this computer knew, yet in the store: put back",
       {created(a, 1, kHere), deleted("a", 2, kHere)},
       {},
       {a},
       {"set a"}},
      {"known from another computer's snapshot, edited here",
       {created(a, 1, kThere)},
       {},
       {task("a", "Edited")},
       {"set a title"}},
  };
  for (const Case& c : cases) {
    DayPlanMerge known;
    for (const DayChange& change : c.own) known.apply(change);
    // A copy, so that applying the others' changes leaves `known` as it was; the difference
    // between the two is what shows a change as new.
    DayPlanMerge plan = known;
    for (const DayChange& change : c.elsewhere) plan.apply(change);
    EXPECT_EQ(described(reconcile_with_store(c.stored, known, plan)), c.expected) << c.name;
  }
}

TEST(StoreReconcileTest, SessionsTheHistoryHasAndThePlanLacks) {
  DayPlanMerge plan;
  DayChange session;
  session.kind = DayChange::Kind::Session;
  session.stamp = {{1, 0}, kThere};
  session.id = "s";
  session.session = FocusSession{"a", "One", 100, 200, 60, FocusOutcome::Completed};
  plan.apply(session);
  const FocusSession logged = session.session;
  // This session shares only the start time with the logged one, and the next shares only the
  // task. Matching on either half alone would lose one of them.
  const FocusSession other_task{"b", "Two", 100, 200, 60, FocusOutcome::Completed};
  const FocusSession later{"a", "One", 300, 400, 60, FocusOutcome::Stopped};
  EXPECT_EQ(sessions_missing_from({logged, other_task, later}, plan),
            (std::vector<FocusSession>{other_task, later}));
}

}  // namespace
}  // namespace vyn
