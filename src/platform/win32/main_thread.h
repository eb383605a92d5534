// MainThread: the one road from any thread to the thread that runs the
// Windows message loop (see platform/shared/loop_queue.h for the order and
// shutdown rules). Queued work is run when the hidden message window
// receives its drain message, one item per message, so the loop's own input
// and painting interleave with a burst of events.
// Thread-safe.
#pragma once

#include <windows.h>

#include "platform/shared/loop_queue.h"
#include "platform/win32/message_window.h"

namespace vyn::win32 {

using shared::kShuttingDown;

// The message that asks the window to run queued work.
inline constexpr UINT kDrainMessage = WM_APP + 1;

class MainThread final : public shared::LoopQueue {
 public:
  // On the thread that runs the message loop; `window` must outlive this.
  explicit MainThread(MessageWindow& window);
  ~MainThread() override;

 private:
  void wake_locked() override;
  void rest_locked() override;

  MessageWindow& window_;
  const HWND hwnd_;
  bool posted_ = false;  // guarded by queue_mutex(): a drain message is on its way
};

}  // namespace vyn::win32
