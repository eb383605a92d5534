// CompositorEnvironment: one Wayland compositor for a whole test program,
// the one VYN_TEST_COMPOSITOR names (sway, mutter, kwin), started before the
// first test and stopped after the last, with GTK started on it.
// VYN_TEST_GDK_BACKEND, when set, is the backend GTK draws with (x11 for its
// windows on XWayland); otherwise GTK picks Wayland, as on a user's desktop.
//
// Where the compositor cannot start on this machine every test is skipped
// with the reason; in CI (CI set), where the packages are installed, that is
// a failure instead, so the tests never pass by not running.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

#include "support/compositor_session.h"

namespace vyn::testing {

class CompositorEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("VYN_TEST_COMPOSITOR");
    const auto compositor = compositor_named(name != nullptr ? name : "");
    ASSERT_TRUE(compositor.has_value())
        << "VYN_TEST_COMPOSITOR must name the compositor: sway, mutter or kwin";
    auto started = CompositorSession::start(*compositor);
    if (!started) {
      if (std::getenv("CI") != nullptr)
        FAIL() << "the compositor did not start: " << started.error();
      GTEST_SKIP() << compositor_name(*compositor) << " cannot start here: " << started.error();
    }
    session_ = std::move(*started);
    if (const char* backend = std::getenv("VYN_TEST_GDK_BACKEND"); backend != nullptr && *backend) {
      setenv("GDK_BACKEND", backend, 1);
    } else {
      unsetenv("GDK_BACKEND");
    }
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open the display";
  }
  void TearDown() override { session_.reset(); }

  // The running session; null when it could not start (the tests skip).
  static CompositorSession* session() { return session_.get(); }

 private:
  static inline std::unique_ptr<CompositorSession> session_;
};

inline const bool kCompositorEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new CompositorEnvironment), true);

}  // namespace vyn::testing
