// TimerService: the focus-timer state machine (idle, running, paused,
// completed), written to the store after every change.
//
// A running session keeps the wall-clock time at which it ends, never a
// counter: the remaining seconds are worked out from that end time whenever
// the state is read, so a late or missed tick cannot make the countdown drift.
//
// Lives behind the timer service lock in AppState; every method requires that
// lock to be held. Nothing that holds the timer service lock may take the
// task service lock.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "error/app_error.h"
#include "platform/clock.h"
#include "platform/event_sink.h"
#include "services/focus_history/focus_history.h"
#include "storage/json_store.h"
#include "storage/records.h"

namespace vyn {

// The "input" of "start_timer".
struct StartTimerInput {
  std::string task_id;
  std::optional<uint64_t> duration;  // nothing: the task's own duration

  // From the record the command bridge has already checked.
  static StartTimerInput from_json(const Json& input);
};

// Whole seconds left until `end_time`, rounded up; 0 at or after it.
uint64_t remaining_seconds(uint64_t end_time, uint64_t now);

// Emits `event`, then "timer:state_changed", both with `state`. Touches no
// service state, so it needs no lock.
void announce_timer(EventSink& events, std::string_view event, const TimerState& state);

class TimerService {
 public:
  // The stored state brought up to date (the idle state when none is
  // stored): a running session whose end time passed while the program was
  // not running counts as completed at that end time. Saves and sends nothing;
  // such a session goes into `history` (when given) like any other that ends.
  static TimerService restore(std::optional<TimerState> stored, std::shared_ptr<JsonStore> store,
                              EventSink& events, Clock& clock,
                              std::shared_ptr<FocusHistory> history = nullptr);

  // The state as stored (a running session's "remainingSecs" may be stale).
  const TimerState& state() const { return state_; }

  // A copy of the state as of now: a running session shows the seconds left
  // and, once its end time is reached, reads "completed" with 0 seconds.
  TimerState snapshot() const;

  // The state changes. Each answers the snapshot after the change; a failed
  // save is answered as its StorageError with the change kept in memory, any
  // other failure changes nothing. A running or paused session that start,
  // reset, complete or tick ends is recorded in the focus history first.
  std::expected<TimerState, AppError> start(const Task& task, std::optional<uint64_t> duration);
  std::expected<TimerState, AppError> pause();
  std::expected<TimerState, AppError> resume();
  std::expected<TimerState, AppError> reset();
  std::expected<TimerState, AppError> complete();

  // What one tick of the loop found.
  struct Tick {
    enum class Kind {
      Quiet,     // not running: nothing to announce
      Counting,  // running: `state` carries the seconds left
      Ended,     // the session reached its end time and is now completed
    };
    Kind kind = Kind::Quiet;
    TimerState state;
  };
  // Refreshes a running session's seconds; at or after its end time
  // completes it and saves (a failed save is left for the next timer save).
  Tick tick();

  // Writes the snapshot as "timerState" (and its "activeTaskId" beside it)
  // with "lastSaved" set to now.
  std::expected<void, AppError> persist();

  // Called with each session that ends from now on (not those the start-up
  // restore found ended), under the timer service lock: it must be quick and
  // take no service lock.
  void set_session_end_listener(std::function<void(const FocusSession&)> listener) {
    session_end_listener_ = std::move(listener);
  }

  // `event`, then "timer:state_changed", with `state`.
  void announce(std::string_view event, const TimerState& state) {
    announce_timer(events_, event, state);
  }
  // Only "timer:state_changed", with `state`.
  void announce_state(const TimerState& state);

 private:
  TimerService(TimerState state, std::shared_ptr<JsonStore> store, EventSink& events, Clock& clock,
               std::shared_ptr<FocusHistory> history)
      : state_(std::move(state)),
        store_(std::move(store)),
        events_(events),
        clock_(clock),
        history_(std::move(history)) {}

  // Records the session the current state ends at `now`, if any, and tells
  // the listener. A failed write of the history never fails the timer's change.
  void record_session_end(uint64_t now, FocusOutcome outcome);

  // Saves and answers the snapshot, or the save's error.
  std::expected<TimerState, AppError> persist_and_answer();
  // The stored state becomes completed now.
  void mark_completed(uint64_t now);

  TimerState state_;
  std::shared_ptr<JsonStore> store_;
  EventSink& events_;
  Clock& clock_;
  std::shared_ptr<FocusHistory> history_;                          // may be null
  std::function<void(const FocusSession&)> session_end_listener_;  // may be empty
};

}  // namespace vyn
