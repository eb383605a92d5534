/*
 * Keeps at most one idle source on the loop's main context: wake_locked attaches it, and drain
 * calls run_next once per dispatch, keeping the source while that returns true.
 */
#include "platform/gtk/main_thread.h"

namespace vyn::gtk {

MainThread::MainThread() : context_(g_main_context_ref_thread_default()) {}

MainThread::~MainThread() {
  close();
  std::lock_guard lock(queue_mutex());
  if (source_ != nullptr) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  g_main_context_unref(context_);
}

void MainThread::wake_locked() {
  if (source_ != nullptr) return;
  source_ = g_idle_source_new();
  // Idle sources start at a lower priority, where steady event traffic could hold queued work
  // back.
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_set_callback(source_, &MainThread::drain, this, nullptr);
  g_source_attach(source_, context_);
}

void MainThread::rest_locked() {
  if (source_ != nullptr) {
    g_source_unref(source_);
    source_ = nullptr;
  }
}

gboolean MainThread::drain(gpointer self) {
  return static_cast<MainThread*>(self)->run_next() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace vyn::gtk
