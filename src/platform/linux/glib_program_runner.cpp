/*
 * Starts a program without waiting for it and reports its end later. start() spawns the child and
 * attaches a watch to the default main context; child_ended() then runs there, turns the wait
 * status into a Status and calls the stored callback. A failed start is reported only by the
 * returned Status, never through the callback.
 */
#include "platform/linux/glib_program_runner.h"

#include <glib.h>

#include <memory>

#include "platform/linux/glib_error.h"

namespace vyn {
namespace {

struct Watched {
  ProgramRunner::Ended ended;
};

void child_ended(GPid pid, gint wait_status, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  GError* error = nullptr;
  Status outcome = ok_status();
  // A non-zero exit code or a death by signal counts as failure, with GLib's text for it.
  if (!g_spawn_check_wait_status(wait_status, &error)) {
    outcome = failure(take_error_text(error));
  }
  g_spawn_close_pid(pid);
  if (watched->ended) watched->ended(std::move(outcome));
}

}  // namespace

Status GlibProgramRunner::start(const ProgramRun& run, Ended ended) {
  if (run.arguments.empty()) return failure("no program to run");
  std::vector<gchar*> argv;
  // Pointers into run's own strings, which have to outlive only the spawn call.
  for (const std::string& argument : run.arguments)
    argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  // A copy of vyn's environment; run's variables are added to it or replace those of the same
  // name, and vyn's own stay unchanged.
  gchar** environment = g_get_environ();
  for (const auto& [name, value] : run.environment) {
    environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
  }
  GPid pid = 0;
  GError* error = nullptr;
  const gboolean started =
      g_spawn_async(nullptr, argv.data(), environment,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                             G_SPAWN_STDIN_FROM_DEV_NULL),
                    nullptr, nullptr, &pid, &error);
  g_strfreev(environment);
  if (!started) return failure(take_error_text(error));
  GSource* watch = g_child_watch_source_new(pid);
  g_source_set_callback(watch, reinterpret_cast<GSourceFunc>(+child_ended),
                        new Watched{std::move(ended)},
                        [](gpointer data) { delete static_cast<Watched*>(data); });
  g_source_attach(watch, g_main_context_default());
  // The context holds its own reference once the source is attached.
  g_source_unref(watch);
  return ok_status();
}

}  // namespace vyn
