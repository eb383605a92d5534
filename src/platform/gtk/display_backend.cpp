/*
 * Decides whether GTK should be steered onto XWayland. probe_display() gathers what the
 * environment and one short Wayland connection reveal, and choose_backend() turns that into a
 * choice without touching the system. choose_display_backend() joins the two and acts on the
 * result through GDK_BACKEND.
 */
#include "platform/gtk/display_backend.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace vyn::gtk {
namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

DisplayBackend choose_backend(const DisplayOffer& offer) {
  if (offer.backend_named || !offer.wayland || offer.layer_shell || !offer.x11) {
    return DisplayBackend::kAsGtkChooses;
  }
  return DisplayBackend::kXWayland;
}

DisplayOffer probe_display() {
  DisplayOffer offer;
  offer.backend_named = set("GDK_BACKEND");
  offer.x11 = set("DISPLAY");
  if (offer.backend_named || !set("WAYLAND_DISPLAY")) return offer;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return offer;
  offer.wayland = true;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) {
          static_cast<DisplayOffer*>(data)->layer_shell = true;
        }
      },
      [](void*, wl_registry*, uint32_t) {}};
  // The listener writes straight into offer during the roundtrip, and a successful one returns
  // only after the compositor has announced its globals. Without it layer_shell would stay false
  // even on sway.
  wl_registry_add_listener(registry, &listener, &offer);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return offer;
}

bool choose_display_backend() {
  if (choose_backend(probe_display()) != DisplayBackend::kXWayland) return false;
  setenv("GDK_BACKEND", "x11", 1);
  return true;
}

}  // namespace vyn::gtk
