#include "app/startup.h"

#include <chrono>
#include <system_error>

#include "app/day_plan_tick.h"
#include "common/files.h"
#include "common/os_files.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "services/clipboard_service/image_text_recognition.h"
#include "services/note_service/note_upkeep.h"
#include "services/sync_service/sync_tick.h"
#include "shortcuts/shortcut_handler.h"
#include "tray/tray_manager.h"

namespace vyn {
namespace {

constexpr std::chrono::milliseconds kTickInterval{500};
// How often the watcher reads a clipboard whose owner has not changed, for
// the rare program that changes its text without taking the clipboard again.
// Each such read is two round trips through the X server to the owner (the
// offered types, then the text) and wakes this program about fifteen times;
// at this pace that is a few wake-ups a minute. The desktop also reads when
// one of the windows gains the focus, so the history a user opens is never
// behind the clipboard.
constexpr std::chrono::milliseconds kClipboardCheckInterval{5 * 60'000};
// The notes' loop has nothing to do in less than a minute: it only lets go
// of a search cache that has not been used for some minutes.
constexpr std::chrono::milliseconds kNotesUpkeepInterval{60'000};
// Between two images whose text waits: the engine's work is the cost, not
// this pause.
constexpr std::chrono::milliseconds kRecognitionInterval{50};
// The sync loop rests until the folder watcher or a change made here wakes
// it; only a folder that cannot be watched, or a write to retry, brings it
// back on its own, this often.
constexpr std::chrono::milliseconds kSyncRetryInterval{5'000};

void register_shortcut(Platform& platform, std::string_view text, std::string_view what,
                       std::ostream& errors) {
  const std::optional<Shortcut> shortcut = shortcuts::parse(text);
  if (!shortcut) return;
  if (auto registered = platform.hot_keys.register_shortcut(*shortcut); !registered) {
    errors << "[vyn GlobalShortcut Warning] Could not register " << what
           << " shortcut: " << registered.error() << '\n'
           << std::flush;
  }
}

std::unexpected<StartupFailure> fatal(std::ostream& errors, const std::string& what,
                                      const std::string& error) {
  std::string line = what + ": " + error;
  errors << line << '\n' << std::flush;
  return std::unexpected(StartupFailure{std::move(line), 1});
}

// Creates the data folder and the default store file on first start.
std::expected<void, AppError> prepare_store(FileSystem& files,
                                            const std::filesystem::path& data_folder,
                                            JsonStore& store) {
  if (auto created = create_folders(files, data_folder); !created) {
    return std::unexpected(
        AppError::storage("Failed to create app data directory: " + created.error()));
  }
  std::error_code error;
  if (!std::filesystem::exists(store.path(), error)) {
    if (auto saved = store.save(StorageData{}); !saved) return saved;
  }
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_data_folder(AppShell& shell) {
  if (auto folder = shell.application_data_folder()) return *folder;
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  if (error)
    return std::unexpected("Failed to determine the working directory: " + os::error_text(error));
  return working / ".vyn_data";
}

Application::Application(Platform& platform, std::unique_ptr<AppState> state,
                         std::filesystem::path data_folder)
    : state_(std::move(state)),
      context_(platform, *state_),
      dispatcher_(context_),
      data_folder_(std::move(data_folder)) {}

Application::~Application() { stop_background_loops(); }

void Application::stop_background_loops() {
  // The clipboard's reports stop reaching the watcher before it goes.
  if (clipboard_handler_set_) {
    context_.platform.clipboard.set_change_handler(nullptr);
    clipboard_handler_set_ = false;
  }
  // The notes folder's reports stop waking the notes' loop before it goes
  // (a watch may report from a thread of its own).
  if (auto notes = state_->notes.lock()) (*notes)->stop_watching();
  if (state_->sync) state_->sync->stop_watching();
  // A large image's recognition would hold the exit up for seconds.
  context_.platform.text_recognizer.cancel();
  // Whatever is handed over later (a notice answered while the program
  // ends) no longer reaches the loop.
  state_->day_plan_requests->set_wake(nullptr);
  // The loops stay allocated until the application goes, so a late command
  // waking the stopped timer loop finds it still there.
  for (auto& loop : loops_) loop->stop();
}

std::expected<std::unique_ptr<Application>, StartupFailure> Application::start(
    Platform& platform, std::ostream& errors, BackgroundLoops loops) {
  platform.hot_keys.set_handler([&platform](const Shortcut& shortcut, KeyState state) {
    shortcuts::handle(platform, shortcut, state);
  });
  register_shortcut(platform, shortcuts::kQuickNote, "Quick Note", errors);
  register_shortcut(platform, shortcuts::kClipboardPanel, "Clipboard Panel", errors);

  auto data_folder = resolve_data_folder(platform.shell);
  if (!data_folder)
    return fatal(errors, "Failed to initialize local JSON store", data_folder.error());

  auto store = std::make_shared<JsonStore>(*data_folder / "vyn_store.json", platform.files);
  if (auto prepared = prepare_store(platform.files, *data_folder, *store); !prepared) {
    return fatal(errors, "Failed to initialize local JSON store", prepared.error().describe());
  }

  auto state = AppState::create(store, *data_folder, platform, errors);
  if (!state) return fatal(errors, "Failed to initialize AppState", state.error().describe());

  std::unique_ptr<Application> application(
      new Application(platform, std::move(*state), std::move(*data_folder)));

  // What the timer loop is handed: the tray's session items and the
  // session-end command of each session that ends.
  std::shared_ptr<DayPlanRequests> requests = application->state_->day_plan_requests;
  const auto on_session_item = [requests](std::string_view id) {
    using Kind = DayPlanRequest::Kind;
    const Kind kind = id == "pause_timer"    ? Kind::PauseTimer
                      : id == "resume_timer" ? Kind::ResumeTimer
                                             : Kind::StopTimer;
    requests->push({kind});
  };
  if (auto timer = application->state_->timer.lock()) {
    (*timer)->set_session_end_listener([requests](const FocusSession& session) {
      requests->push({.kind = DayPlanRequest::Kind::SessionEnded,
                      .task_id = session.task_id.value_or(""),
                      .title = session.task_title.value_or(""),
                      .outcome = std::string(to_string(session.outcome)),
                      .focused_secs = session.focused_secs});
    });
  }

  if (auto tray = tray::setup(platform, on_session_item); !tray) {
    errors << "[vyn Tray Warning] Could not setup system tray: " << tray.error() << '\n'
           << std::flush;
  }

  if (loops == BackgroundLoops::Run) {
    AppContext& context = application->context_;
    // The timer loop rests while no session runs and no reminder is due;
    // the commands that change the plan wake it.
    auto& timer_loop = *application->loops_.emplace_back(
        std::make_unique<BackgroundLoop>(kTickInterval, [&context]() -> BackgroundLoop::Next {
          const DayPlanPace pace = day_plan_tick(context);
          if (pace.counting) return BackgroundLoop::Pace::Steady;
          if (!pace.next_due) return BackgroundLoop::Pace::Rest;
          return {BackgroundLoop::Pace::Rest,
                  std::chrono::system_clock::time_point(std::chrono::milliseconds(*pace.next_due))};
        }));
    context.wake_timer_loop = [&timer_loop] { timer_loop.wake(); };
    requests->set_wake([&timer_loop] { timer_loop.wake(); });
    // The clipboard loop rests while history is off; the command that turns
    // it back on wakes it. Where the system reports each new clipboard owner,
    // the loop reads when told, and otherwise only now and then, for a
    // program that changes what it offers without taking the clipboard again.
    SystemClipboard& clipboard = platform.clipboard;
    const bool told = clipboard.reports_changes();
    auto& clipboard_loop = *application->loops_.emplace_back(std::make_unique<BackgroundLoop>(
        told ? kClipboardCheckInterval : kTickInterval, [&context] {
          return clipboard_watch_tick(context) ? BackgroundLoop::Pace::Steady
                                               : BackgroundLoop::Pace::Rest;
        }));
    context.wake_clipboard_loop = [&clipboard_loop] { clipboard_loop.wake(); };
    if (told) {
      clipboard.set_change_handler([&clipboard_loop] { clipboard_loop.wake(); });
      application->clipboard_handler_set_ = true;
    }
    // Rests while there is nothing to let go of; a search that builds a
    // cache wakes it.
    auto& notes_loop = *application->loops_.emplace_back(
        std::make_unique<BackgroundLoop>(kNotesUpkeepInterval, [&context] {
          return note_upkeep_tick(context) ? BackgroundLoop::Pace::Steady
                                           : BackgroundLoop::Pace::Rest;
        }));
    context.wake_notes_loop = [&notes_loop] { notes_loop.wake(); };
    // Rests while no image waits for its text (and for good where the system
    // recognises none); a capture wakes it. Its first tick takes up what an
    // earlier run left.
    if (platform.text_recognizer.available()) {
      auto& recognition_loop = *application->loops_.emplace_back(
          std::make_unique<BackgroundLoop>(kRecognitionInterval, [&context] {
            return recognition_tick(context) ? BackgroundLoop::Pace::Steady
                                             : BackgroundLoop::Pace::Rest;
          }));
      context.wake_recognition_loop = [&recognition_loop] { recognition_loop.wake(); };
    }
    auto& sync_loop = *application->loops_.emplace_back(
        std::make_unique<BackgroundLoop>(kSyncRetryInterval, [&context] {
          return sync_tick(context) ? BackgroundLoop::Pace::Steady : BackgroundLoop::Pace::Rest;
        }));
    context.wake_sync_loop = [&sync_loop] { sync_loop.wake(); };
  }
  // Changes other programs make in the notes folder wake the notes' loop,
  // which takes them in and tells the windows; every note command takes
  // them in first anyway.
  {
    AppContext& context = application->context_;
    auto notes = application->state_->notes.lock();
    if (notes) {
      auto watched = (*notes)->watch_folder(platform.folders, [&context] {
        if (context.wake_notes_loop) context.wake_notes_loop();
      });
      if (!watched) {
        errors << "[vyn Notes Warning] Could not watch the notes folder: " << watched.error()
               << '\n'
               << std::flush;
      }
    }
  }
  // What other computers write into the sync folder wakes the sync loop,
  // as does each change made here (its log is put on disk there).
  if (const auto& sync = application->state_->sync) {
    AppContext& context = application->context_;
    sync->watch(platform.folders, [&context] {
      if (context.wake_sync_loop) context.wake_sync_loop();
    });
  }
  return application;
}

}  // namespace vyn
