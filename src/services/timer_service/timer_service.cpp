/*
 * Holds one focus session in memory and writes it to the store when it starts, pauses, resumes,
 * ends or is reset. The changing methods share one path: check the status where it matters, record
 * the session being ended while state_ still describes it, rewrite state_, then save and answer a
 * snapshot. They emit no events themselves; the caller announces the answered state. Reading
 * through snapshot leaves state_ alone, so a session past its end stays Running in memory until
 * tick, complete or another change deals with it.
 */
#include "services/timer_service/timer_service.h"

#include <limits>

namespace vyn {
namespace {

// `now` plus `seconds`, saturating: an absurdly long session ends at the end
// of time instead of wrapping round to an end time in the past.
uint64_t end_time_after(uint64_t now, uint64_t seconds) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Dividing the room left keeps the test itself from overflowing. With now 1500 ms below the
  // maximum the room is 1 second: 1 second is added normally, 2 seconds saturate.
  if (seconds > (kMax - now) / 1000) return kMax;
  return now + seconds * 1000;
}

}  // namespace

StartTimerInput StartTimerInput::from_json(const Json& input) {
  // The key must be present, since at() throws for a missing one; an explicit null is what selects
  // the task's own duration.
  const Json& duration = input.at("duration");
  return StartTimerInput{
      input.at("taskId").get<std::string>(),
      duration.is_null() ? std::nullopt : std::optional<uint64_t>(duration.get<uint64_t>())};
}

uint64_t remaining_seconds(uint64_t end_time, uint64_t now) {
  if (now >= end_time) return 0;
  // Rounded up without the overflow that end_time - now + 999 would risk.
  const uint64_t left = end_time - now;
  // 1 ms left gives 1, 1000 ms gives 1 and 1001 ms gives 2, so 0 is shown only once the end time
  // is reached.
  return left / 1000 + (left % 1000 != 0 ? 1 : 0);
}

void announce_timer(EventSink& events, std::string_view event, const TimerState& state) {
  const Json payload = to_json(state);
  events.emit(event, payload);
  events.emit("timer:state_changed", payload);
}

TimerService TimerService::restore(std::optional<TimerState> stored,
                                   std::shared_ptr<JsonStore> store, EventSink& events,
                                   Clock& clock, std::shared_ptr<FocusHistory> history) {
  TimerState state = stored.value_or(TimerState{});
  if (state.status == TimerStatus::Running && state.end_time) {
    const uint64_t now = clock.now_ms();
    if (now < *state.end_time) {
      state.remaining_secs = remaining_seconds(*state.end_time, now);
    } else {
      // The session ended while the program was not running: it completed
      // at its end time, not now. Until a timer save, every start meets it
      // again; the history keeps one record of it all the same.
      if (history) {
        if (auto ended = session_ending(state, *state.end_time, FocusOutcome::Completed)) {
          (void)history->record(*ended);
        }
      }
      state.status = TimerStatus::Completed;
      // Must come before the reset below, which drops the end time being copied. The change lives
      // in memory only until the next persist.
      state.completed_at = state.end_time;
      state.end_time.reset();
      state.remaining_secs = 0;
    }
  }
  return TimerService(std::move(state), std::move(store), events, clock, std::move(history));
}

TimerState TimerService::snapshot() const {
  TimerState copy = state_;
  if (copy.status == TimerStatus::Running && copy.end_time) {
    copy.remaining_secs = remaining_seconds(*copy.end_time, clock_.now_ms());
    // Only the copy turns completed. state_ keeps Running, so the next tick still finds the
    // session, records it and reports Ended.
    if (copy.remaining_secs == 0) copy.status = TimerStatus::Completed;
  }
  return copy;
}

std::expected<TimerState, AppError> TimerService::persist_and_answer() {
  if (auto saved = persist(); !saved) return std::unexpected(saved.error());
  // Reads the clock afresh after the save, so the answered seconds can be lower than those the
  // change has just set.
  return snapshot();
}

std::expected<TimerState, AppError> TimerService::start(const Task& task,
                                                        std::optional<uint64_t> duration) {
  const uint64_t length = duration.value_or(task.duration);
  // Rejected before anything is recorded or cleared, so a zero length leaves a session already in
  // progress untouched.
  if (length == 0)
    return std::unexpected(AppError::invalid_input("Duration must be greater than 0"));
  const uint64_t now = clock_.now_ms();
  // Whatever ran before is dropped without an event of its own; the time
  // focused on it still counts.
  record_session_end(now, FocusOutcome::Stopped);
  state_ = TimerState{};
  state_.status = TimerStatus::Running;
  state_.active_task_id = task.id;
  state_.task_title = task.title;
  state_.duration = length;
  state_.remaining_secs = length;
  state_.start_time = now;
  state_.end_time = end_time_after(now, length);
  return persist_and_answer();
}

std::expected<TimerState, AppError> TimerService::pause() {
  switch (state_.status) {
    case TimerStatus::Paused:
      return std::unexpected(AppError::timer_already_paused());
    case TimerStatus::Idle:
    case TimerStatus::Completed:
      return std::unexpected(AppError::timer_not_running());
    case TimerStatus::Running:
      break;
  }
  const uint64_t now = clock_.now_ms();
  // A session past its end that the loop has not ended yet freezes at 0.
  if (state_.end_time) state_.remaining_secs = remaining_seconds(*state_.end_time, now);
  state_.status = TimerStatus::Paused;
  state_.paused_at = now;
  state_.end_time.reset();
  return persist_and_answer();
}

std::expected<TimerState, AppError> TimerService::resume() {
  switch (state_.status) {
    case TimerStatus::Running:
      return std::unexpected(AppError::timer_already_running());
    case TimerStatus::Idle:
    case TimerStatus::Completed:
      return std::unexpected(AppError::no_active_timer());
    case TimerStatus::Paused:
      break;
  }
  // A session frozen at 0 would end at the moment it resumed, so it is refused and stays paused;
  // complete, reset or a new start still ends it.
  if (state_.remaining_secs == 0) {
    return std::unexpected(AppError::invalid_input("Timer has 0 remaining seconds left"));
  }
  state_.status = TimerStatus::Running;
  // The end time is rebuilt from the seconds kept by pause, which leaves the paused time out of
  // the countdown. With 90 seconds left and a clock at 1,000,000 ms, the new end is 1,090,000.
  state_.end_time = end_time_after(clock_.now_ms(), state_.remaining_secs);
  state_.paused_at.reset();
  return persist_and_answer();
}

std::expected<TimerState, AppError> TimerService::reset() {
  // Goes before the clearing, because the record is built from state_. With an idle state written
  // next, the stored active task id is cleared as well.
  record_session_end(clock_.now_ms(), FocusOutcome::Stopped);
  state_ = TimerState{};
  return persist_and_answer();
}

// Leaves the task id, title and duration in place, so the completed state still tells which task
// the session was for. Callers record the session first, while its old status and end time are
// still there.
void TimerService::mark_completed(uint64_t now) {
  state_.status = TimerStatus::Completed;
  state_.remaining_secs = 0;
  state_.end_time.reset();
  state_.completed_at = now;
}

// Accepts any status, unlike pause and resume, and works before the end time is reached.
std::expected<TimerState, AppError> TimerService::complete() {
  const uint64_t now = clock_.now_ms();
  record_session_end(now, FocusOutcome::Completed);
  mark_completed(now);
  return persist_and_answer();
}

TimerService::Tick TimerService::tick() {
  // The default Tick is Quiet. As an ended session is no longer Running, later ticks land here and
  // Ended is reported once per session.
  if (state_.status != TimerStatus::Running) return {};
  if (!state_.end_time) return {Tick::Kind::Counting, state_};
  const uint64_t now = clock_.now_ms();
  if (now < *state_.end_time) {
    // Refreshed in memory without a save: the stored end time is enough to work the seconds out
    // again after a restart.
    state_.remaining_secs = remaining_seconds(*state_.end_time, now);
    return {Tick::Kind::Counting, state_};
  }
  record_session_end(now, FocusOutcome::Completed);
  mark_completed(now);
  // A failed save keeps the completed state in memory; the next timer save
  // writes it.
  (void)persist();
  return {Tick::Kind::Ended, state_};
}

std::expected<void, AppError> TimerService::persist() {
  TimerState current = snapshot();
  const uint64_t now = clock_.now_ms();
  // update_keys leaves the stored task list alone, so a timer save cannot overwrite tasks. The id
  // is copied before current is moved from.
  return store_->update_keys([&](StorageData& data) {
    data.active_task_id = current.active_task_id;
    data.timer_state = std::move(current);
    data.last_saved = now;
  });
}

void TimerService::record_session_end(uint64_t now, FocusOutcome outcome) {
  if (!history_ && !session_end_listener_) return;
  auto ended = session_ending(state_, now, outcome);
  if (!ended) return;
  // The result is dropped so that a failed history write neither stops the timer's change nor
  // keeps the listener from hearing of the session.
  if (history_) (void)history_->record(*ended);
  if (session_end_listener_) session_end_listener_(*ended);
}

void TimerService::announce_state(const TimerState& state) {
  events_.emit("timer:state_changed", to_json(state));
}

}  // namespace vyn
