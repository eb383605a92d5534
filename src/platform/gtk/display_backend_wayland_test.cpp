// What each compositor offers the backend choice: layer-shell on sway and
// kwin (GTK stays on Wayland), none on mutter (vyn draws on XWayland).
#include "platform/gtk/display_backend.h"
#include "support/compositor_environment.h"

namespace vyn::testing {
namespace {

TEST(DisplayBackendWaylandTest, OnlyGnomeIsDrawnOnXWayland) {
  ASSERT_NE(CompositorEnvironment::session(), nullptr);
  // As a person's session starts vyn: no backend named.
  const std::string named = std::getenv("GDK_BACKEND") != nullptr ? std::getenv("GDK_BACKEND") : "";
  unsetenv("GDK_BACKEND");
  const gtk::DisplayOffer offer = gtk::probe_display();
  if (!named.empty()) setenv("GDK_BACKEND", named.c_str(), 1);
  EXPECT_TRUE(offer.wayland);
  EXPECT_TRUE(offer.x11);
  const bool gnome = CompositorEnvironment::session()->compositor() == Compositor::Mutter;
  EXPECT_EQ(offer.layer_shell, !gnome);
  EXPECT_EQ(gtk::choose_backend(offer),
            gnome ? gtk::DisplayBackend::kXWayland : gtk::DisplayBackend::kAsGtkChooses);
}

}  // namespace
}  // namespace vyn::testing
