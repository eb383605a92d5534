// Start-up: takes the process from its platform to a running application.
// Runs on the event-loop thread before any window request is served.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/background_loop.h"
#include "app/dispatcher.h"
#include "platform/platform.h"

namespace vyn {

struct StartupFailure {
  std::string message;  // the whole line, e.g. "Failed to initialize AppState: ..."
  int exit_status = 1;
};

enum class BackgroundLoops { Run, Manual };

class Application {
 public:
  // The set-up sequence: shortcuts, data folder, store, AppState, tray,
  // background loops. Non-fatal problems are written to `errors` as one
  // tagged line each. A fatal failure writes its line to `errors` too.
  // `platform` must outlive the application.
  static std::expected<std::unique_ptr<Application>, StartupFailure> start(
      Platform& platform, std::ostream& errors, BackgroundLoops loops = BackgroundLoops::Run);

  ~Application();

  AppContext& context() { return context_; }
  AppState& state() { return *state_; }
  const Dispatcher& dispatcher() const { return dispatcher_; }
  const std::filesystem::path& data_folder() const { return data_folder_; }

  // Stops the notes folder's watch and joins the background loops.
  // Idempotent.
  void stop_background_loops();

 private:
  Application(Platform& platform, std::unique_ptr<AppState> state,
              std::filesystem::path data_folder);

  std::unique_ptr<AppState> state_;
  AppContext context_;
  Dispatcher dispatcher_;
  std::filesystem::path data_folder_;
  std::vector<std::unique_ptr<BackgroundLoop>> loops_;
  bool clipboard_handler_set_ = false;  // the watcher hears of clipboard changes
};

// The data folder: the platform's application data folder, or ".vyn_data" in
// the working directory when it cannot be resolved. Fails when neither can be
// determined.
std::expected<std::filesystem::path, std::string> resolve_data_folder(AppShell& shell);

}  // namespace vyn
