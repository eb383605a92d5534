#include "platform/win32/main_thread.h"

namespace vyn::win32 {

MainThread::MainThread(MessageWindow& window) : window_(window), hwnd_(window.hwnd()) {
  window_.on(kDrainMessage, [this](WPARAM, LPARAM) -> LRESULT {
    // More queued: the next item waits for the next turn of the loop.
    if (run_next()) ::PostMessageW(hwnd_, kDrainMessage, 0, 0);
    return 0;
  });
}

MainThread::~MainThread() {
  close();
  // A drain message still on its way finds nobody.
  window_.on(kDrainMessage, [](WPARAM, LPARAM) -> LRESULT { return 0; });
}

void MainThread::wake_locked() {
  if (posted_) return;
  // A full message queue (ten thousand messages) drops the post: the work
  // then waits for the next post, never runs out of order.
  posted_ = ::PostMessageW(hwnd_, kDrainMessage, 0, 0) != 0;
}

void MainThread::rest_locked() { posted_ = false; }

}  // namespace vyn::win32
