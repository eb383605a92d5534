// AppState: the one application state, built at start-up and kept for the
// life of the process. Each member sits behind its own poisonable lock.
//
// Lock order: the task service lock may be held while taking the timer
// service lock, never the reverse. The settings lock is never held together
// with another service lock. The position lock and the reminders lock are
// never held together with another service lock. The store's own lock is
// always innermost.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

#include "app/day_plan_requests.h"
#include "common/poisonable.h"
#include "error/app_error.h"
#include "platform/platform.h"
#include "services/clipboard_service/clipboard_service.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "services/focus_history/focus_history.h"
#include "services/note_service/note_service.h"
#include "services/reminder_service/reminder_service.h"
#include "services/settings_service/settings_service.h"
#include "services/sync_service/sync_service.h"
#include "services/task_service/task_service.h"
#include "services/timer_service/timer_service.h"
#include "storage/json_store.h"
#include "storage/records.h"
#include "tray/tray_countdown.h"

namespace vyn {

class AppState {
 public:
  // Loads the store once (a failed load gives the default record and leaves
  // the file alone), builds the task and timer services from it, opens the
  // note and clipboard services. Fails with the error of a service that could
  // not be opened. `warnings` takes the clipboard history's and the sync
  // folder's warning lines, at start-up and after.
  static std::expected<std::unique_ptr<AppState>, AppError> create(
      std::shared_ptr<JsonStore> store, const std::filesystem::path& data_folder,
      Platform& platform, std::ostream& warnings = std::cerr);

  AppState(std::shared_ptr<JsonStore> store, TaskService tasks, TimerService timer,
           NoteService notes, ClipboardService clipboard, SettingsService settings,
           ReminderService reminders, std::optional<WindowPosition> floating_position,
           std::shared_ptr<FocusHistory> focus_history = nullptr,
           std::shared_ptr<SyncService> sync = nullptr)
      : store(std::move(store)),
        tasks(std::move(tasks)),
        timer(std::move(timer)),
        notes(std::move(notes)),
        clipboard(std::move(clipboard)),
        settings(std::move(settings)),
        reminders(std::move(reminders)),
        floating_position(floating_position),
        focus_history(std::move(focus_history)),
        sync(std::move(sync)) {}

  const std::shared_ptr<JsonStore> store;
  Poisonable<TaskService> tasks;
  Poisonable<TimerService> timer;
  Poisonable<NoteService> notes;
  Poisonable<ClipboardService> clipboard;
  Poisonable<SettingsService> settings;
  Poisonable<ReminderService> reminders;
  Poisonable<std::optional<WindowPosition>> floating_position;
  // Has its own lock, taken inside the timer service lock when a session ends.
  const std::shared_ptr<FocusHistory> focus_history;
  // The day plan on other computers. Has its own locks, innermost: the task
  // service and the focus history tell it of each change while holding
  // theirs.
  const std::shared_ptr<SyncService> sync;
  // The watcher's own memory between ticks (it locks itself).
  ClipboardWatcher clipboard_watcher;
  // Work handed to the timer loop's thread (it locks itself). Shared, so a
  // notice answered while the program ends finds it still there.
  const std::shared_ptr<DayPlanRequests> day_plan_requests = std::make_shared<DayPlanRequests>();
  // What the tray icon shows of the session (it locks itself).
  tray::TrayCountdown tray_countdown;
};

// The application handle: what every command handler, tray and shortcut
// handler and background loop reaches the state and the platform through.
class AppContext {
 public:
  AppContext(Platform& platform, AppState& state) : platform(platform), state(state) {}
  Platform& platform;
  AppState& state;
  // Called after a command changed the tasks, the timer or the settings, so
  // the timer loop, which rests while no session runs and no reminder is
  // due, ticks again at once: it counts a session down, brings the tray's
  // countdown up to date and works out when the next reminder falls due. Set
  // once at start-up before any command runs; empty when no loop runs (tests
  // tick by hand).
  std::function<void()> wake_timer_loop;
  // Where the background work writes its warning lines.
  std::ostream* warnings = &std::cerr;
  // Called after a command turned clipboard history back on (the watcher
  // rests while history is off), or changed which item is the newest (the
  // clipboard may now hold the text of an item just deleted), so the
  // watcher looks at the clipboard again at once: where the system reports
  // new clipboard owners, it otherwise reads only when told. Set like
  // wake_timer_loop.
  std::function<void()> wake_clipboard_loop;
  // Called when the notes have background work again (a search cache to let
  // go of later). Set once at start-up; empty when no loop runs.
  std::function<void()> wake_notes_loop;
  // Called when an image waits for its text to be recognised. Set like
  // wake_timer_loop.
  std::function<void()> wake_recognition_loop;
  // Called when the day plan's sync folder changed or this computer's
  // change log has work for the sync loop. Set like wake_notes_loop.
  std::function<void()> wake_sync_loop;
};

// Messages for unusable locks.
namespace poisoned {
inline AppError tasks() { return AppError::internal("Task service mutex poisoned"); }
inline AppError timer() { return AppError::internal("Timer service mutex poisoned"); }
inline AppError notes() { return AppError::internal("Note service mutex poisoned"); }
inline AppError position() { return AppError::internal("Position mutex poisoned"); }
inline AppError settings() { return AppError::internal("Settings mutex poisoned"); }
inline constexpr const char* kClipboard = "poisoned lock: another task failed inside";
}  // namespace poisoned

}  // namespace vyn
