// MainThread: the one road from any thread to the GTK event-loop thread (see
// platform/shared/loop_queue.h for the order and shutdown rules); queued work
// is run from an idle source of the loop's main context.
// Thread-safe.
#pragma once

#include <glib.h>

#include "platform/shared/loop_queue.h"

namespace vyn::gtk {

using shared::kShuttingDown;

class MainThread final : public shared::LoopQueue {
 public:
  // Must be built on the thread that runs the GTK event loop.
  MainThread();
  ~MainThread() override;

 private:
  void wake_locked() override;
  void rest_locked() override;
  static gboolean drain(gpointer self);

  GMainContext* context_;
  GSource* source_ = nullptr;  // guarded by queue_mutex(): the pending drain source, if any
};

}  // namespace vyn::gtk
