// TimerService: the focus-timer state machine. Lives behind the timer service
// lock in AppState; every method requires that lock to be held.
#pragma once

#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/event_sink.h"
#include "storage/json_store.h"
#include "storage/records.h"

namespace vyn {

class TimerService {
 public:
  // Restores the stored state (or the idle state when none is stored).
  static TimerService restore(std::optional<TimerState> stored, std::shared_ptr<JsonStore> store,
                              EventSink& events, Clock& clock) {
    return TimerService(stored.value_or(TimerState{}), std::move(store), events, clock);
  }

  const TimerState& state() const { return state_; }

 private:
  TimerService(TimerState state, std::shared_ptr<JsonStore> store, EventSink& events, Clock& clock)
      : state_(std::move(state)), store_(std::move(store)), events_(events), clock_(clock) {}

  TimerState state_;
  std::shared_ptr<JsonStore> store_;
  EventSink& events_;
  Clock& clock_;
};

}  // namespace vyn
