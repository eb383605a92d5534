#include "platform/gtk/display_backend.h"

#include <gtest/gtest.h>

namespace vyn::gtk {
namespace {

TEST(DisplayBackendTest, XWaylandOnlyWhereWaylandHasNoLayerShellAndXWaylandRuns) {
  const struct {
    DisplayOffer offer;
    DisplayBackend backend;
  } cases[] = {
      // GNOME: no layer-shell, XWayland.
      {{.wayland = true, .layer_shell = false, .x11 = true}, DisplayBackend::kXWayland},
      // KDE Plasma, sway.
      {{.wayland = true, .layer_shell = true, .x11 = true}, DisplayBackend::kAsGtkChooses},
      // A compositor without XWayland: Wayland it is, whatever it lacks.
      {{.wayland = true, .layer_shell = false, .x11 = false}, DisplayBackend::kAsGtkChooses},
      // X11.
      {{.wayland = false, .x11 = true}, DisplayBackend::kAsGtkChooses},
      // The person's own choice.
      {{.backend_named = true, .wayland = true, .x11 = true}, DisplayBackend::kAsGtkChooses},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(choose_backend(each.offer), each.backend)
        << "named " << each.offer.backend_named << " wayland " << each.offer.wayland
        << " layer-shell " << each.offer.layer_shell << " x11 " << each.offer.x11;
  }
}

}  // namespace
}  // namespace vyn::gtk
