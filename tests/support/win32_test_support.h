// What the tests of the Windows desktop share: they run under Wine on their
// own X display, each turning the message loop of its own thread.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/main_thread.h"
#include "platform/win32/message_window.h"
#include "platform/win32/wide_text.h"
#include "support/wait_until.h"

namespace vyn::win32 {

// Runs this thread's messages until `done` holds (bounded: 10 s).
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return testing::wait_until(done, limit, [] {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  });
}

// Runs `work` on another thread while this one runs the loop.
template <typename T>
T from_another_thread(std::function<T()> work) {
  auto answer = std::async(std::launch::async, std::move(work));
  EXPECT_TRUE(pump_until(
      [&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
  return answer.get();
}

// The labels of `menu`'s items, in order.
inline std::vector<std::string> item_labels(HMENU menu) {
  std::vector<std::string> labels;
  for (int index = 0; index < ::GetMenuItemCount(menu); ++index) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
    labels.push_back(narrow(text));
  }
  return labels;
}

// A hidden message window and the main thread it carries.
struct Loop {
  std::unique_ptr<MessageWindow> window = [] {
    auto made = MessageWindow::create();
    EXPECT_TRUE(made.has_value());
    return std::move(*made);
  }();
  MainThread main{*window};
};

}  // namespace vyn::win32
