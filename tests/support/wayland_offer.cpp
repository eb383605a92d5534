/*
 * Puts a selection on the clipboard through a separate Wayland connection and serves it from
 * memory. The constructor binds the seat and the data-control manager, offers the types, sets the
 * selection and adds the connection to the GLib main loop. From then on a reader's request arrives
 * as a `send` event, which counts it and writes the bytes into the reader's pipe. Callbacks share
 * the State object, so its address must hold until the connection is closed. If the display, the
 * seat or the manager is not there, no source is made and offering() stays false.
 */
#include "support/wayland_offer.h"

#include <glib-unix.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace vyn::testing {

struct WaylandOffer::State {
  std::map<std::string, std::string> contents;
  std::map<std::string, int> requests;
  wl_display* display = nullptr;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  zwlr_data_control_source_v1* source = nullptr;
  // Turns the main loop when the connection has something to read; null if the constructor gave up
  // early.
  GSource* watch = nullptr;
  // Set when the compositor drops the source, for instance because another program copied
  // something; it is not cleared again.
  bool cancelled = false;

  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seat == nullptr) {
      state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
      state->manager = static_cast<zwlr_data_control_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
  }
  static void global_remove(void*, wl_registry*, uint32_t) {}
  static void send(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
    auto* state = static_cast<State*>(data);
    // Counted before the lookup, so a request for a type that was not offered shows up as well.
    ++state->requests[type];
    const auto found = state->contents.find(type);
    if (found != state->contents.end()) {
      // Small contents: the pipe takes them at once.
      (void)!write(fd, found->second.data(), found->second.size());
    }
    // Closing the descriptor is what tells the reader that the data has ended; without it the
    // reader would keep waiting.
    close(fd);
  }
  static void cancelled_event(void* data, zwlr_data_control_source_v1*) {
    static_cast<State*>(data)->cancelled = true;
  }
  // The device introduces selections as offer objects, this program's own included. They are not
  // read here, so they are destroyed at once rather than piling up.
  static void ignore_offer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_destroy(offer);
  }
  // The offer passed here was already destroyed in ignore_offer, so it must not be touched. This
  // handler serves both the normal and the primary selection.
  static void ignore_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
  static void finished(void*, zwlr_data_control_device_v1*) {}
};

namespace {

const wl_registry_listener kRegistry = {&WaylandOffer::State::global,
                                        &WaylandOffer::State::global_remove};
// The entries must follow the order of the events in the protocol: send, then cancelled.
const zwlr_data_control_source_v1_listener kSource = {&WaylandOffer::State::send,
                                                      &WaylandOffer::State::cancelled_event};
const zwlr_data_control_device_v1_listener kDevice = {
    &WaylandOffer::State::ignore_offer, &WaylandOffer::State::ignore_selection,
    &WaylandOffer::State::finished, &WaylandOffer::State::ignore_selection};

}  // namespace

WaylandOffer::WaylandOffer(std::map<std::string, std::string> contents)
    : state_(std::make_unique<State>()) {
  state_->contents = std::move(contents);
  state_->display = wl_display_connect(nullptr);
  if (state_->display == nullptr) return;
  wl_registry* registry = wl_display_get_registry(state_->display);
  wl_registry_add_listener(registry, &kRegistry, state_.get());
  // Runs global() for the announced globals, so the check below sees what was bound.
  wl_display_roundtrip(state_->display);
  wl_registry_destroy(registry);
  if (state_->manager == nullptr || state_->seat == nullptr) return;
  state_->device = zwlr_data_control_manager_v1_get_data_device(state_->manager, state_->seat);
  zwlr_data_control_device_v1_add_listener(state_->device, &kDevice, state_.get());
  state_->source = zwlr_data_control_manager_v1_create_data_source(state_->manager);
  zwlr_data_control_source_v1_add_listener(state_->source, &kSource, state_.get());
  // The types must be named before set_selection; the protocol treats a later offer on the source
  // as an error.
  for (const auto& [type, bytes] : state_->contents) {
    zwlr_data_control_source_v1_offer(state_->source, type.c_str());
  }
  zwlr_data_control_device_v1_set_selection(state_->device, state_->source);
  // Returns once the compositor has handled the selection, so a test can start reading right after
  // construction.
  wl_display_roundtrip(state_->display);
  state_->watch = g_unix_fd_source_new(wl_display_get_fd(state_->display), G_IO_IN);
  g_source_set_callback(state_->watch,
                        G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
                          auto* state = static_cast<State*>(data);
                          // Handles the waiting events, `send` among them. A negative result means
                          // the connection is broken, and the watch then removes itself.
                          if (wl_display_dispatch(state->display) < 0) return G_SOURCE_REMOVE;
                          wl_display_flush(state->display);
                          return G_SOURCE_CONTINUE;
                        }),
                        state_.get(), nullptr);
  // Null means the default main context, so requests are answered only while that loop turns.
  g_source_attach(state_->watch, nullptr);
}

WaylandOffer::~WaylandOffer() {
  // The watch goes first because its callback uses the display and the State. Destroying it
  // detaches it from the loop; the unref gives up the reference held here.
  if (state_->watch != nullptr) {
    g_source_destroy(state_->watch);
    g_source_unref(state_->watch);
  }
  // Without a display nothing below was made. Otherwise the objects are destroyed while the
  // connection is open, and the roundtrip lets the compositor handle that before the disconnect.
  if (state_->display == nullptr) return;
  if (state_->source != nullptr) zwlr_data_control_source_v1_destroy(state_->source);
  if (state_->device != nullptr) zwlr_data_control_device_v1_destroy(state_->device);
  if (state_->manager != nullptr) zwlr_data_control_manager_v1_destroy(state_->manager);
  wl_display_roundtrip(state_->display);
  wl_display_disconnect(state_->display);
}

bool WaylandOffer::offering() const { return state_->source != nullptr && !state_->cancelled; }

// Looks up without inserting; a type nobody asked for gives 0.
int WaylandOffer::requests(const std::string& type) const {
  const auto found = state_->requests.find(type);
  return found == state_->requests.end() ? 0 : found->second;
}

}  // namespace vyn::testing
