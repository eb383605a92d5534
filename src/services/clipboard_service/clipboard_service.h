// ClipboardService: the history of copied text, kept in "clipboard.json".
// Lives behind the clipboard service lock in AppState.
#pragma once

#include <expected>
#include <filesystem>

#include "error/app_error.h"
#include "platform/clock.h"
#include "platform/event_sink.h"

namespace vyn {

class ClipboardService {
 public:
  // Opens the history file (a missing file is an empty history).
  static std::expected<ClipboardService, AppError> open(const std::filesystem::path& file,
                                                        EventSink& events, Clock& clock) {
    return ClipboardService(file, events, clock);
  }

 private:
  ClipboardService(std::filesystem::path file, EventSink& events, Clock& clock)
      : file_(std::move(file)), events_(&events), clock_(&clock) {}

  std::filesystem::path file_;
  EventSink* events_;
  Clock* clock_;
};

}  // namespace vyn
