/*
 * Types on a Wayland seat by sending key events through a virtual keyboard object. The constructor
 * connects, finds the seat and the keyboard manager in the registry, compiles a keymap and hands
 * it to the compositor in a memory file. A local xkb state built from the same keymap follows each
 * key, and the modifiers sent with it are read from there. If a step of the set-up fails, the
 * keyboard stays null, ready() is false and press() does nothing.
 */
#include "support/virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace vyn::testing {

struct VirtualKeyboard::State {
  wl_display* display = nullptr;
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* xkb = nullptr;
  // Event timestamp in milliseconds; it moves on by 10 with each key event, so presses keep their
  // order without a real clock.
  uint32_t time = 0;

  // Runs once for each global the compositor announces, during the constructor's roundtrip. The
  // first seat is kept and later ones are ignored.
  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seat == nullptr) {
      state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
      state->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
  }
  static void global_remove(void*, wl_registry*, uint32_t) {}

  // Sends the key, updates the local state, then sends the modifiers that result, so the next key
  // is read with them. Code 29 (left Ctrl) goes out as 29 but is looked up as 37 in xkb.
  void key(uint32_t code, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard, time += 10, code,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // xkbcommon counts keys from 8, evdev from 0.
    xkb_state_update_key(xkb, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(keyboard,
                                      xkb_state_serialize_mods(xkb, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(xkb, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(xkb, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(xkb, XKB_STATE_LAYOUT_EFFECTIVE));
  }
};

namespace {
const wl_registry_listener kRegistry = {&VirtualKeyboard::State::global,
                                        &VirtualKeyboard::State::global_remove};
}  // namespace

VirtualKeyboard::VirtualKeyboard() : state_(std::make_unique<State>()) {
  state_->display = wl_display_connect(nullptr);
  if (state_->display == nullptr) return;
  wl_registry* registry = wl_display_get_registry(state_->display);
  wl_registry_add_listener(registry, &kRegistry, state_.get());
  // Waits until the compositor has announced its globals; before this, seat and manager are still
  // null.
  wl_display_roundtrip(state_->display);
  wl_registry_destroy(registry);
  if (state_->seat == nullptr || state_->manager == nullptr) return;

  state_->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  state_->keymap = xkb_keymap_new_from_names(state_->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (state_->keymap == nullptr) return;
  state_->xkb = xkb_state_new(state_->keymap);
  char* text = xkb_keymap_get_as_string(state_->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The size counts the terminating zero, which is part of the keymap text the compositor maps.
  const size_t size = std::strlen(text) + 1;
  const int file = memfd_create("keymap", MFD_CLOEXEC);
  const bool written = file >= 0 && write(file, text, size) == static_cast<ssize_t>(size);
  free(text);
  if (!written) {
    if (file >= 0) close(file);
    return;
  }
  // Made only once the keymap is written, so a keyboard that is not null implies that `xkb` exists
  // too, which key() relies on.
  state_->keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(state_->manager, state_->seat);
  zwp_virtual_keyboard_v1_keymap(state_->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                 static_cast<uint32_t>(size));
  // libwayland duplicates a descriptor when it queues the request, so this one can be closed
  // before the flush.
  close(file);
  wl_display_roundtrip(state_->display);
}

VirtualKeyboard::~VirtualKeyboard() {
  if (state_->keyboard != nullptr) zwp_virtual_keyboard_v1_destroy(state_->keyboard);
  if (state_->display != nullptr) {
    // Gives the compositor time to handle the destroy request before the connection goes.
    wl_display_roundtrip(state_->display);
    wl_display_disconnect(state_->display);
  }
  if (state_->xkb != nullptr) xkb_state_unref(state_->xkb);
  if (state_->keymap != nullptr) xkb_keymap_unref(state_->keymap);
  if (state_->context != nullptr) xkb_context_unref(state_->context);
}

bool VirtualKeyboard::ready() const { return state_->keyboard != nullptr; }

// For {29, 47} the events are 29 down, 47 down, 47 up, 29 up: Ctrl+V with Ctrl held around the V.
// The flush is needed because requests otherwise wait in the client's buffer.
void VirtualKeyboard::press(const std::vector<uint32_t>& keys) {
  if (!ready()) return;
  for (uint32_t key : keys) state_->key(key, true);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) state_->key(*key, false);
  wl_display_flush(state_->display);
}

}  // namespace vyn::testing
