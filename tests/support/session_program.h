// Other programs of a desktop session started by a test (wl-copy, xclip,
// wl-paste…), through GSubprocess on the test thread's main loop, so the loop
// keeps turning while they work: a program that asks this process for the
// clipboard gets its answer. Every wait is bounded; a program still running
// when its object goes is killed (by its process id) and reaped.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

#include "support/loop_wait.h"

namespace vyn::testing {

class SessionProgram {
 public:
  // Starts `argv` with `input` on its standard input (then closed) and its
  // standard output kept for finish().
  SessionProgram(const std::vector<std::string>& argv, const std::string& input = "") {
    std::vector<const gchar*> args;
    for (const auto& arg : argv) args.push_back(arg.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    process_ = g_subprocess_newv(args.data(),
                                 static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                               G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                                 &error);
    if (process_ == nullptr) {
      start_error_ = error->message;
      g_error_free(error);
      return;
    }
    GBytes* bytes = g_bytes_new(input.data(), input.size());
    g_subprocess_communicate_async(
        process_, bytes, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<SessionProgram*>(data);
          GBytes* out = nullptr;
          if (g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &out, nullptr,
                                              nullptr) &&
              out != nullptr) {
            gsize size = 0;
            const auto* bytes = static_cast<const char*>(g_bytes_get_data(out, &size));
            self->output_.assign(bytes != nullptr ? bytes : "", size);
          }
          if (out != nullptr) g_bytes_unref(out);
          self->finished_ = true;
        },
        this);
    g_bytes_unref(bytes);
  }
  ~SessionProgram() {
    if (process_ == nullptr) return;
    if (!finished_) {
      g_subprocess_force_exit(process_);
      pump_until([&] { return finished_; }, 5);
    }
    g_object_unref(process_);
  }
  SessionProgram(const SessionProgram&) = delete;
  SessionProgram& operator=(const SessionProgram&) = delete;

  bool started() const { return process_ != nullptr; }
  const std::string& start_error() const { return start_error_; }
  bool finished() const { return finished_; }

  // Waits (turning the loop) for the program to end; its standard output,
  // or nullopt when it failed or did not end in time.
  std::optional<std::string> finish(double seconds = 10) {
    if (process_ == nullptr || !pump_until([&] { return finished_; }, seconds)) {
      return std::nullopt;
    }
    if (!g_subprocess_get_successful(process_)) return std::nullopt;
    return output_;
  }

 private:
  GSubprocess* process_ = nullptr;
  std::string start_error_;
  std::string output_;
  bool finished_ = false;
};

}  // namespace vyn::testing
