// OtherWindow: another program's window on the test's compositor
// (vyn_test_window), as native to it as the test asks: a Wayland window by
// default, whatever GTK draws with in the test. Started and stopped by
// process id; every wait bounded.
#pragma once

#include <gio/gio.h>

#include <string>

#include "support/loop_wait.h"

namespace vyn::testing {

class OtherWindow {
 public:
  // `colour` as RRGGBB; `state` "maximized", "fullscreen" or "".
  OtherWindow(const std::string& program, const std::string& colour, const std::string& state,
              const char* backend = "wayland") {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    g_subprocess_launcher_setenv(launcher, "GDK_BACKEND", backend, TRUE);
    g_subprocess_launcher_setenv(launcher, "NO_AT_BRIDGE", "1", TRUE);
    process_ = g_subprocess_launcher_spawn(launcher, nullptr, program.c_str(), colour.c_str(),
                                           state.c_str(), nullptr);
    g_object_unref(launcher);
    if (process_ == nullptr) return;
    // "shown", read without blocking the loop.
    GInputStream* output = g_subprocess_get_stdout_pipe(process_);
    g_input_stream_read_async(
        output, line_, sizeof line_ - 1, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* stream, GAsyncResult* result, gpointer self) {
          const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
          auto* window = static_cast<OtherWindow*>(self);
          window->shown_ = read > 0 && std::string(window->line_, read).starts_with("shown");
          window->answered_ = true;
        },
        this);
    pump_until([&] { return answered_; }, 10);
  }
  ~OtherWindow() {
    if (process_ == nullptr) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    pump_until([&] { return answered_; }, 2);
    g_object_unref(process_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;

  bool shown() const { return shown_; }
  // Raises the window and gives it the focus, as a click on it would.
  void raise() {
    GOutputStream* input = g_subprocess_get_stdin_pipe(process_);
    g_output_stream_write_all(input, "raise\n", 6, nullptr, nullptr, nullptr);
    g_output_stream_flush(input, nullptr, nullptr);
    pump_for(0.3);
  }

 private:
  GSubprocess* process_ = nullptr;
  char line_[64] = {};
  bool answered_ = false;
  bool shown_ = false;
};

}  // namespace vyn::testing
