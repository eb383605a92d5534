/*
 * Presses key combinations on a compositor's seat through one of three backends, picked once in
 * the constructor from the session's compositor. press() passes the key list to that backend,
 * which reaches the compositor over Wayland or, for Mutter, over D-Bus. When the backend could not
 * be set up, ready() is false and press() does nothing, so a test has to ask ready() to know
 * whether keys were sent.
 */
#include "support/session_keyboard.h"

#include <gio/gio.h>
#include <wayland-client.h>

#include <cstring>
#include <vector>

#include "fake-input-client-protocol.h"
#include "support/virtual_keyboard.h"

namespace vyn::testing {

struct SessionKeyboard::Device {
  // Backends are deleted through this base, so the destructor must be virtual for KWinKeyboard to
  // close its connection.
  virtual ~Device() = default;
  virtual bool ready() const = 0;
  // Presses `keys` in order, releases them in reverse order.
  virtual void press(const std::vector<uint32_t>& keys) = 0;
};

namespace {

class WlrootsKeyboard final : public SessionKeyboard::Device {
 public:
  bool ready() const override { return keyboard_.ready(); }
  void press(const std::vector<uint32_t>& keys) override { keyboard_.press(keys); }

 private:
  VirtualKeyboard keyboard_;
};

class KWinKeyboard final : public SessionKeyboard::Device {
 public:
  KWinKeyboard() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return;
    wl_registry* registry = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface,
           uint32_t version) {
          auto* self = static_cast<KWinKeyboard*>(data);
          // Key requests exist from version 4 of this interface, so an older one is passed over
          // and ready() stays false.
          if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
            self->fake_ = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
          }
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    // The listener runs inside this roundtrip; fake_ can only be tested once it returns.
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    if (fake_ != nullptr) {
      org_kde_kwin_fake_input_authenticate(fake_, "vyn tests", "pressing keys in a test session");
      // Waits until the compositor has processed the authentication, before any key is sent.
      wl_display_roundtrip(display_);
    }
  }
  ~KWinKeyboard() override {
    // The proxy belongs to the connection, so it goes before the disconnect.
    if (fake_ != nullptr) org_kde_kwin_fake_input_destroy(fake_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  bool ready() const override { return fake_ != nullptr; }
  void press(const std::vector<uint32_t>& keys) override {
    for (uint32_t key : keys) {
      org_kde_kwin_fake_input_keyboard_key(fake_, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    // For {29, 47} the order is 29 down, 47 down, 47 up, 29 up, so the modifier is held for the
    // whole of the other key's press.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      org_kde_kwin_fake_input_keyboard_key(fake_, *key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    // Sends the queued requests and waits for the compositor to have handled them before the test
    // goes on.
    wl_display_roundtrip(display_);
  }

 private:
  wl_display* display_ = nullptr;
  org_kde_kwin_fake_input* fake_ = nullptr;
};

class MutterKeyboard final : public SessionKeyboard::Device {
 public:
  explicit MutterKeyboard(CompositorSession& session) : session_(session) {}
  bool ready() const override { return session_.remote_desktop_bus() != nullptr; }
  void press(const std::vector<uint32_t>& keys) override {
    for (uint32_t key : keys) this->key(key, true);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) this->key(*key, false);
  }

 private:
  void key(uint32_t code, bool down) {
    // Blocks for at most 5000 ms per key event, so {29, 47} makes four calls in turn. A failed
    // call returns null, which leaves nothing to unref.
    GVariant* sent = g_dbus_connection_call_sync(
        session_.remote_desktop_bus(), "org.gnome.Mutter.RemoteDesktop",
        session_.remote_desktop_session().c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
        "NotifyKeyboardKeycode", g_variant_new("(ub)", code, down ? TRUE : FALSE), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (sent != nullptr) g_variant_unref(sent);
  }

  // Held by reference: the session must outlive this keyboard.
  CompositorSession& session_;
};

}  // namespace

SessionKeyboard::SessionKeyboard(CompositorSession& session) {
  switch (session.compositor()) {
    case Compositor::Sway:
      device_ = std::make_unique<WlrootsKeyboard>();
      break;
    case Compositor::KWin:
      device_ = std::make_unique<KWinKeyboard>();
      break;
    case Compositor::Mutter:
      device_ = std::make_unique<MutterKeyboard>(session);
      break;
  }
}

// Defined here because unique_ptr needs the complete Device type to delete it.
SessionKeyboard::~SessionKeyboard() = default;

bool SessionKeyboard::ready() const { return device_ != nullptr && device_->ready(); }

void SessionKeyboard::press(std::initializer_list<uint32_t> keys) {
  if (ready()) device_->press(std::vector<uint32_t>(keys));
}

}  // namespace vyn::testing
