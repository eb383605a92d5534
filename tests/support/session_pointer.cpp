/*
 * Moves the pointer and works its left button through KWin's fake input protocol, over a Wayland
 * connection of its own. The constructor connects, binds the interface and authenticates; each
 * later call sends one request and waits for a roundtrip. On another compositor, or when a step of
 * the setup fails, ready() stays false and the calls return without effect.
 */
#include "support/session_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>

#include "fake-input-client-protocol.h"

namespace vyn::testing {

struct SessionPointer::Device {
  wl_display* display = nullptr;
  org_kde_kwin_fake_input* fake = nullptr;
};

// The Device is allocated even when nothing connects, so ready() and the destructor can
// dereference it without a null check.
SessionPointer::SessionPointer(CompositorSession& session) : device_(std::make_unique<Device>()) {
  if (session.compositor() != Compositor::KWin) return;
  device_->display = wl_display_connect(nullptr);
  if (device_->display == nullptr) return;
  wl_registry* registry = wl_display_get_registry(device_->display);
  static const wl_registry_listener listener = {
      [](void* data, wl_registry* registry, uint32_t name, const char* interface,
         uint32_t version) {
        auto* device = static_cast<Device*>(data);
        // Absolute motion was added in version 3 of the interface, the lowest that move_to() can
        // use.
        if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
          device->fake = static_cast<org_kde_kwin_fake_input*>(
              wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
        }
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &listener, device_.get());
  // The listener fills in device_->fake during this roundtrip.
  wl_display_roundtrip(device_->display);
  wl_registry_destroy(registry);
  if (device_->fake != nullptr) {
    org_kde_kwin_fake_input_authenticate(device_->fake, "vyn tests", "moving the pointer");
    wl_display_roundtrip(device_->display);
  }
}

SessionPointer::~SessionPointer() {
  if (device_->fake != nullptr) org_kde_kwin_fake_input_destroy(device_->fake);
  if (device_->display != nullptr) wl_display_disconnect(device_->display);
}

bool SessionPointer::ready() const { return device_->fake != nullptr; }

void SessionPointer::move_to(double x, double y) {
  if (!ready()) return;
  // Wayland's fixed-point numbers count in 1/256 of a unit: 10.5 is sent as 2688.
  org_kde_kwin_fake_input_pointer_motion_absolute(device_->fake, wl_fixed_from_double(x),
                                                  wl_fixed_from_double(y));
  wl_display_roundtrip(device_->display);
}

// The button stays down until release(), so a move_to() between the two makes a drag.
void SessionPointer::press() {
  if (!ready()) return;
  org_kde_kwin_fake_input_button(device_->fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  wl_display_roundtrip(device_->display);
}

void SessionPointer::release() {
  if (!ready()) return;
  org_kde_kwin_fake_input_button(device_->fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  wl_display_roundtrip(device_->display);
}

}  // namespace vyn::testing
