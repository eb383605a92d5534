// NoteService: the notes folder with its "index.json" and one Markdown file
// per note. Lives behind the note service lock in AppState.
#pragma once

#include <expected>
#include <filesystem>

#include "error/app_error.h"
#include "platform/clock.h"
#include "platform/event_sink.h"

namespace vyn {

class NoteService {
 public:
  // Opens (and on first use creates) the notes folder inside `data_folder`.
  static std::expected<NoteService, AppError> open(const std::filesystem::path& data_folder,
                                                   EventSink& events, Clock& clock) {
    return NoteService(data_folder / "notes", events, clock);
  }

 private:
  NoteService(std::filesystem::path folder, EventSink& events, Clock& clock)
      : folder_(std::move(folder)), events_(&events), clock_(&clock) {}

  std::filesystem::path folder_;
  EventSink* events_;
  Clock* clock_;
};

}  // namespace vyn
