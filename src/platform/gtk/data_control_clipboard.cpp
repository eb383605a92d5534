/*
 * Runs a second Wayland connection for the clipboard and drives it from the GLib main loop.
 * connect() binds a data-control manager and the first seat, then waits for the initial selection
 * and hands the display's descriptor to the loop. After that, compositor events land in the static
 * handlers of State, which keep the current Offer and report changes. Reads and writes hop onto
 * the loop through MainThread: a read asks the offer's owner to fill a pipe and continues in
 * callbacks, while a write creates a source whose bytes are sent when another program asks.
 * Callbacks can outlive State, so they share a `connected` flag and test it before touching State
 * again.
 */
#include "platform/gtk/data_control_clipboard.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ext-data-control-v1-client-protocol.h"
#include "platform/gtk/desktop_clipboard.h"
#include "platform/gtk/waiting_reads.h"
#include "platform/linux/clipboard_types.h"
#include "platform/linux/pipe_transfer.h"
#include "text/ascii_case.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace vyn::gtk {
namespace {

// The two protocols have the same messages in the same order (the ext one is
// the wlroots one standardised), so one code path drives either: only the
// interfaces of the objects it creates differ.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// The listener tables below have the generated listeners' layout: one
// function per event, in the protocol's order.
template <typename Listener>
void listen(wl_proxy* proxy, const Listener& listener, void* data) {
  // libwayland stores the address of the table and does not copy it, so a listener passed here has
  // to live as long as the proxy; the tables in use are namespace-scope constants. It takes a
  // pointer to non-const, hence the const_cast.
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)),
                        data);
}

// One supported protocol: the global name the registry announces, and the interface descriptions
// the generic marshalling calls need to create its objects. The position in kProtocols is also the
// index into State::manager_names.
struct Protocol {
  const char* manager_name;
  const wl_interface* manager;
  const wl_interface* device;
  const wl_interface* source;
};

// The standard protocol first; compositors that have both keep the wlroots
// one for older clients.
const Protocol kProtocols[] = {
    {"ext_data_control_manager_v1", &ext_data_control_manager_v1_interface,
     &ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface},
    {"zwlr_data_control_manager_v1", &zwlr_data_control_manager_v1_interface,
     &zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface},
};

// Version 1 of either has the clipboard selection, all this program uses
// (the primary selection is left alone).
constexpr uint32_t kBoundVersion = 1;

// The text types, best first: what Wayland programs offer, then the names
// XWayland passes on from X11 programs.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                      "STRING", "TEXT"};

// A text larger than any the history keeps is not worth taking whole.
constexpr PipeLimits kTextLimits{.max_bytes = 1 << 20, .limit = std::chrono::seconds(5)};
// The hint is one short word.
constexpr PipeLimits kHintLimits{.max_bytes = 256, .limit = std::chrono::seconds(5)};
// A large screenshot takes its owner a moment to encode.
constexpr PipeLimits kImageLimits{.max_bytes = SystemClipboard::kMaxOfferedImageBytes,
                                  .limit = std::chrono::seconds(10)};
// 1 << 20 is 1,048,576 bytes. Running over it, or any other failure, costs only the caption and
// not the whole read.
constexpr PipeLimits kHtmlLimits{.max_bytes = 1 << 20, .limit = std::chrono::seconds(5)};
// The time limit handed to write_pipe for each request to serve the clipboard, so a program that
// stops reading is not waited for without end.
constexpr std::chrono::milliseconds kServeLimit{5000};

// Another program's offer: its proxy and the MIME types it announced. The
// proxy goes with the last holder (a read in progress keeps it), unless the
// connection is gone by then.
struct Offer {
  wl_proxy* proxy = nullptr;
  // Shared with State, because a read in progress can hold this offer after State is gone.
  std::shared_ptr<bool> connected;
  std::vector<std::string> types;

  // Once the display is disconnected the proxy must not be used, so the destroy request goes out
  // only while the flag is still true. This is why ~State clears the flag before it disconnects.
  ~Offer() {
    if (*connected) {
      wl_proxy_marshal_flags(proxy, EXT_DATA_CONTROL_OFFER_V1_DESTROY, nullptr,
                             wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
    }
  }
  bool offers(std::string_view type) const {
    return std::ranges::any_of(types, [&](const std::string& offered) {
      return text::equals_ignoring_ascii_case(offered, type);
    });
  }
  // Returns the type in the owner's own spelling and not a normalised one, since that string is
  // sent back in the receive request.
  std::optional<std::string> html_type() const {
    for (const std::string& offered : types) {
      if (is_html_type(offered)) return offered;
    }
    return std::nullopt;
  }
  // The outer loop walks the preferences and the inner one the offer, so our order wins over the
  // owner's. An offer of "STRING" then "text/plain;charset=utf-8" gives
  // "text/plain;charset=utf-8".
  std::optional<std::string> text_type() const {
    for (const char* wanted : kTextTypes) {
      for (const std::string& offered : types) {
        if (text::equals_ignoring_ascii_case(offered, wanted)) return offered;
      }
    }
    return std::nullopt;
  }
};

const struct {
  void (*offer)(void*, wl_proxy*, const char*);
} kOfferListener = {[](void* data, wl_proxy*, const char* type) {
  // The string belongs to libwayland and lasts only for this call, so it is copied into the list.
  static_cast<Offer*>(data)->types.emplace_back(type);
}};

}  // namespace

// Its address is handed to listeners and to the loop's source as a raw pointer, so it is allocated
// once and never moved; only the unique_ptr holding it changes hands.
struct DataControlClipboard::State {
  const Protocol* protocol = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_proxy* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* device = nullptr;
  // Registry names of the managers seen, indexed like kProtocols; 0 means not announced.
  uint32_t manager_names[std::size(kProtocols)] = {};
  uint32_t seat_name = 0;
  GSource* watch = nullptr;
  // True until the destructor lets go of the display. Callbacks keep a copy of the pointer, so
  // they can test it after State has been freed.
  std::shared_ptr<bool> connected = std::make_shared<bool>(true);
  // Set when the connection fails while State lives on. The display stays allocated until the
  // destructor, but no further reads or writes are started on it.
  bool broken = false;
  // Offers introduced and not yet named as a selection.
  std::vector<std::shared_ptr<Offer>> introduced;
  // Null when the clipboard is empty, or after the device has finished.
  std::shared_ptr<Offer> selection;
  // Reads of an offer whose owner has not answered yet.
  std::shared_ptr<WaitingReads> reads = std::make_shared<WaitingReads>();
  // What this program put on the clipboard, served until another program
  // takes it, and the types it is offered as.
  wl_proxy* source = nullptr;
  std::string served;
  std::vector<std::string> served_types;
  // Empty while connect() is still running, so the selection that already exists at start-up is
  // recorded but not reported as a change.
  std::function<void()> on_selection;

  // The order matters. The watch goes first so readable() cannot run on a dying State, then the
  // offers while their proxies may still be destroyed, then the other objects. The flag drops just
  // before the disconnect, so an offer still held by a read leaves its proxy alone later.
  ~State() {
    if (watch != nullptr) {
      g_source_destroy(watch);
      g_source_unref(watch);
    }
    introduced.clear();
    selection.reset();
    if (display == nullptr) {
      *connected = false;
      return;
    }
    // On a working connection the objects are given back explicitly, and the flush pushes those
    // requests out before the socket closes.
    if (!broken) {
      if (source != nullptr) destroy(source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
      if (device != nullptr) destroy(device, EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
      if (manager != nullptr) destroy(manager, EXT_DATA_CONTROL_MANAGER_V1_DESTROY);
      wl_display_flush(display);
    }
    *connected = false;
    wl_display_disconnect(display);
  }

  // Sends the object's destructor request and frees the proxy in one step, so the pointer is dead
  // afterwards and callers that keep it must clear it.
  static void destroy(wl_proxy* proxy, uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
  }

  // Requests only gather in libwayland's buffer until this runs. Code that is not called from
  // readable() has to flush for itself, or its request waits for the next incoming event.
  void flush() {
    if (!broken) wl_display_flush(display);
  }

  // --- Events --------------------------------------------------------------

  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seat == nullptr) {
      // The first seat: a desktop session has one.
      state->seat = static_cast<wl_proxy*>(
          wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
      state->seat_name = name;
      return;
    }
    // Only the name is noted here, without binding. The compositor announces globals in an order
    // of its own, so connect() chooses once the whole list is in.
    for (size_t i = 0; i < std::size(kProtocols); ++i) {
      if (std::strcmp(interface, kProtocols[i].manager_name) == 0) state->manager_names[i] = name;
    }
  }
  static void global_remove(void*, wl_registry*, uint32_t) {}

  static void data_offer(void* data, wl_proxy*, wl_proxy* id) {
    auto* state = static_cast<State*>(data);
    auto offer = std::make_shared<Offer>();
    offer->proxy = id;
    offer->connected = state->connected;
    // The type events follow the introduction directly, and events for a proxy without a listener
    // are dropped, so the listener has to be attached inside this handler. The raw pointer stays
    // good because ~Offer destroys the proxy.
    listen(id, kOfferListener, offer.get());
    state->introduced.push_back(std::move(offer));
  }

  // A null `id` means the clipboard is now empty; that replaces the old selection and is reported
  // too. The previous offer is released here unless a read still holds it.
  static void selection_event(void* data, wl_proxy*, wl_proxy* id) {
    auto* state = static_cast<State*>(data);
    std::shared_ptr<Offer> chosen;
    if (id != nullptr) {
      auto found = std::ranges::find_if(
          state->introduced,
          [id](const std::shared_ptr<Offer>& offer) { return offer->proxy == id; });
      // The shared pointer is copied out before the list is cleared; otherwise clearing it would
      // destroy the offer that has just been chosen.
      if (found != state->introduced.end()) chosen = *found;
    }
    // Offers introduced for anything else (the primary selection) are not
    // kept either.
    state->introduced.clear();
    state->selection = std::move(chosen);
    if (state->on_selection) state->on_selection();
  }

  static void finished(void* data, wl_proxy*) {
    auto* state = static_cast<State*>(data);
    // The seat went away: the device answers nothing more.
    destroy(state->device, EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
    // With the pointer null, later writes fail with a message and ~State does not destroy the
    // device twice. Reads find no selection and answer with an empty result.
    state->device = nullptr;
    state->selection.reset();
  }

  static void primary_selection(void* data, wl_proxy*, wl_proxy*) {
    // The list holds the only reference to an offer not yet chosen, so clearing it destroys the
    // proxy and tells the compositor the offer is not wanted.
    static_cast<State*>(data)->introduced.clear();
  }

  static void send(void* data, wl_proxy*, const char* type, int32_t fd) {
    auto* state = static_cast<State*>(data);
    // The match is exact, unlike the lookups in Offer, because the requester repeats a string this
    // program announced. Closing the descriptor on a mismatch gives the requester an end of file
    // at once.
    if (std::ranges::find(state->served_types, std::string(type)) == state->served_types.end()) {
      // Never asked for a type this program did not offer; nothing to give.
      ::close(fd);
      return;
    }
    // The same bytes go out whichever type was asked for, so the types announced together must all
    // fit one encoding of the data.
    write_pipe(fd, state->served, kServeLimit);
  }

  static void cancelled(void* data, wl_proxy* source) {
    auto* state = static_cast<State*>(data);
    destroy(source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
    // The bytes belong to the current source, so they are dropped only when that is the one
    // cancelled. They are overwritten first, since clear() by itself need not erase the buffer.
    if (state->source == source) {
      state->source = nullptr;
      std::fill(state->served.begin(), state->served.end(), '\0');
      state->served.clear();
    }
  }

  // Runs on the loop when the socket has input or has failed. The dispatch calls the handlers
  // above, and the flush afterwards sends what they queued, such as the destruction of old offers.
  static gboolean readable(gint, GIOCondition condition, gpointer data) {
    auto* state = static_cast<State*>(data);
    if ((condition & (G_IO_ERR | G_IO_HUP)) != 0 || wl_display_dispatch(state->display) < 0) {
      state->broken = true;
      // Returning G_SOURCE_REMOVE makes GLib detach the source, so only our own reference is given
      // up here. The null pointer keeps ~State from releasing it a second time.
      g_source_unref(state->watch);
      state->watch = nullptr;
      state->introduced.clear();
      state->selection.reset();
      return G_SOURCE_REMOVE;
    }
    state->flush();
    return G_SOURCE_CONTINUE;
  }

  // --- Requests ------------------------------------------------------------

  void receive(const Offer& offer, const std::string& type, int fd) {
    // libwayland duplicates the descriptor while marshalling, so the caller still owns `fd` and
    // has to close it. The flush matters: without it the owner might not hear of the request until
    // some unrelated event arrives.
    wl_proxy_marshal_flags(offer.proxy, EXT_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                           wl_proxy_get_version(offer.proxy), 0, type.c_str(), fd);
    flush();
  }

  // Makes `bytes`, as `types`, the selection.
  Status offer(std::string bytes, std::vector<std::string> types);
};

namespace {

const wl_registry_listener kRegistryListener = {&DataControlClipboard::State::global,
                                                &DataControlClipboard::State::global_remove};

const struct {
  void (*data_offer)(void*, wl_proxy*, wl_proxy*);
  void (*selection)(void*, wl_proxy*, wl_proxy*);
  void (*finished)(void*, wl_proxy*);
  void (*primary_selection)(void*, wl_proxy*, wl_proxy*);
} kDeviceListener = {
    &DataControlClipboard::State::data_offer, &DataControlClipboard::State::selection_event,
    &DataControlClipboard::State::finished, &DataControlClipboard::State::primary_selection};

const struct {
  void (*send)(void*, wl_proxy*, const char*, int32_t);
  void (*cancelled)(void*, wl_proxy*);
} kSourceListener = {&DataControlClipboard::State::send, &DataControlClipboard::State::cancelled};

using TextAnswer = Outcome<std::optional<std::string>>;
using Done = std::function<void(TextAnswer)>;
using ContentAnswer = Outcome<ClipboardContent>;

// Asks the owner of `offer` for one type and reads the answer on the loop.
void fetch(DataControlClipboard::State& state, const std::shared_ptr<Offer>& offer,
           const std::string& type, PipeLimits limits,
           std::function<void(Outcome<std::string>)> done) {
  int fds[2];
  // Close-on-exec keeps the write end out of child processes. A copy inherited there would hold
  // the pipe open and the reader would not see the end of the data.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    done(failure("no pipe for the clipboard's data"));
    return;
  }
  // The write end is closed only after the request has taken its duplicate. It must then be
  // closed, because while this process holds a copy the reader gets no end of file.
  state.receive(*offer, type, fds[1]);
  ::close(fds[1]);
  // The offer stays alive until its owner has answered.
  read_pipe(fds[0], limits, [offer, done = std::move(done)](Outcome<std::string> bytes) {
    done(std::move(bytes));
  });
}

void read_text_of(DataControlClipboard::State& state, const std::shared_ptr<Offer>& offer,
                  const std::string& type, Done done) {
  // Empty bytes become a present but empty string, which differs from the nullopt read_text()
  // gives when there is no text to read.
  fetch(state, offer, type, kTextLimits, [done = std::move(done)](Outcome<std::string> bytes) {
    if (!bytes) {
      done(std::unexpected(bytes.error()));
      return;
    }
    done(std::optional<std::string>(std::move(*bytes)));
  });
}

// Reads the selection's image, then its text, then (for an image without
// text) its HTML, one after another on the loop.
struct ContentReading {
  // May dangle once `connected` is false, so a callback calls gone() before it goes through this
  // pointer.
  DataControlClipboard::State* state;
  std::shared_ptr<bool> connected;
  std::shared_ptr<Offer> offer;
  std::function<void(ContentAnswer)> done;
  ClipboardContent content;

  // The flag is tested first and short-circuits: once it is false, State has been or is being
  // destroyed and `broken` must not be read.
  bool gone() const { return !*connected || state->broken; }

  // Each step either finishes through `done` or passes the shared reading to the next step, so
  // exactly one step reports the result.
  static void image(std::shared_ptr<ContentReading> reading) {
    const std::optional<std::string> type = best_image_type(reading->offer->types);
    if (!type) return text(std::move(reading));
    // The callback copies `reading` and does not move it, because the other arguments of the same
    // call go through it and their evaluation order is not fixed.
    fetch(*reading->state, reading->offer, *type, kImageLimits,
          [reading, type = *type](Outcome<std::string> bytes) mutable {
            if (bytes) {
              // Taken before the move below, which leaves the source string without its contents
              // and would make the size wrong.
              const uint64_t size = bytes->size();
              reading->content.image = OfferedImage{std::move(*bytes), type, size};
            } else if (bytes.error().starts_with(kLargerThanAllowed)) {
              // Too large is a result and not a failure: the image is reported without bytes and
              // with a size one above the limit, so comparing the size with the limit identifies
              // it. The text is still read afterwards.
              reading->content.image =
                  OfferedImage{{}, type, SystemClipboard::kMaxOfferedImageBytes + 1};
            } else {
              return reading->done(std::unexpected(bytes.error()));
            }
            if (reading->gone()) {
              return reading->done(failure("the compositor closed the clipboard connection"));
            }
            text(std::move(reading));
          });
  }

  // A failed text read fails the whole read, even with an image already in `content`. A missing
  // text type only skips the step.
  static void text(std::shared_ptr<ContentReading> reading) {
    const std::optional<std::string> type = reading->offer->text_type();
    if (!type) return html(std::move(reading));
    fetch(*reading->state, reading->offer, *type, kTextLimits,
          [reading](Outcome<std::string> bytes) mutable {
            if (!bytes) return reading->done(std::unexpected(bytes.error()));
            reading->content.text = std::move(*bytes);
            if (reading->gone()) {
              return reading->done(failure("the compositor closed the clipboard connection"));
            }
            html(std::move(reading));
          });
  }

  static void html(std::shared_ptr<ContentReading> reading) {
    const std::optional<std::string> type = reading->offer->html_type();
    // HTML is fetched only for an image with no text result. Text that was read but is empty still
    // counts as text, so it skips this step as well.
    if (!reading->content.image || reading->content.text || !type) {
      return reading->done(std::move(reading->content));
    }
    fetch(*reading->state, reading->offer, *type, kHtmlLimits,
          [reading](Outcome<std::string> bytes) mutable {
            // The HTML is only a caption: without it the image still counts.
            if (bytes) reading->content.html = html_as_utf8(*bytes);
            reading->done(std::move(reading->content));
          });
  }
};

}  // namespace

// The caller must have checked that the connection works and the device exists. The types are
// announced before set_selection, since a source's types are fixed once it is in use.
Status DataControlClipboard::State::offer(std::string bytes, std::vector<std::string> types) {
  wl_proxy* created =
      wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
                             protocol->source, kBoundVersion, 0, nullptr);
  listen(created, kSourceListener, this);
  for (const std::string& type : types) {
    wl_proxy_marshal_flags(created, EXT_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, kBoundVersion, 0,
                           type.c_str());
  }
  wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr, kBoundVersion,
                         0, created);
  // The old source goes only after the new one is set; destroying it first would withdraw the
  // selection before its successor is in place.
  if (source != nullptr) destroy(source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
  source = created;
  // Overwrites the previous copy before it is replaced. No send event can come between these
  // lines, because events are dispatched on this same thread.
  std::fill(served.begin(), served.end(), '\0');
  served = std::move(bytes);
  served_types = std::move(types);
  flush();
  // The compositor announces the new selection to this device too, which
  // reports the copy like any other.
  return ok_status();
}

DataControlClipboard::DataControlClipboard(MainThread& main, std::unique_ptr<State> state)
    : main_(main), state_(std::move(state)) {
  // Capturing `this` works because the class can be neither copied nor moved, and State, which
  // holds the callback, is owned by this object.
  state_->on_selection = [this] { report_change(); };
}

// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
DataControlClipboard::~DataControlClipboard() = default;

// Event-loop thread. Each early return after State exists lets its destructor close whatever was
// opened so far.
std::unique_ptr<DataControlClipboard> DataControlClipboard::connect(MainThread& main) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Without a name libwayland would try "wayland-0" even in an X11 session;
  // a socket handed over in WAYLAND_SOCKET belongs to GTK's connection.
  if (name == nullptr || *name == '\0' || std::getenv("WAYLAND_SOCKET") != nullptr) return nullptr;
  auto state = std::make_unique<State>();
  state->display = wl_display_connect(name);
  if (state->display == nullptr) return nullptr;
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  // The round trip returns after the compositor has handled the registry request, so the globals
  // have been announced and the names can be compared.
  if (wl_display_roundtrip(state->display) < 0) return nullptr;
  // The first entry present wins. If both managers were announced, index 0 is bound and the loop
  // stops, so the wlroots one is left unused.
  for (size_t i = 0; i < std::size(kProtocols); ++i) {
    if (state->manager_names[i] == 0) continue;
    state->protocol = &kProtocols[i];
    state->manager = static_cast<wl_proxy*>(wl_registry_bind(
        state->registry, state->manager_names[i], kProtocols[i].manager, kBoundVersion));
    break;
  }
  if (state->manager == nullptr || state->seat == nullptr) return nullptr;
  state->device =
      wl_proxy_marshal_flags(state->manager, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                             state->protocol->device, kBoundVersion, 0, nullptr, state->seat);
  listen(state->device, kDeviceListener, state.get());
  // The first selection event comes in answer to the device's creation.
  if (wl_display_roundtrip(state->display) < 0) return nullptr;

  state->watch = g_unix_fd_source_new(wl_display_get_fd(state->display),
                                      static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP));
  // There is no destroy notification because the source does not own State; ~State removes the
  // source instead. A null context in the attach call below means GLib's default one.
  g_source_set_callback(state->watch, G_SOURCE_FUNC(&State::readable), state.get(), nullptr);
  g_source_attach(state->watch, nullptr);
  return std::unique_ptr<DataControlClipboard>(new DataControlClipboard(main, std::move(state)));
}

const char* DataControlClipboard::protocol() const { return state_->protocol->manager_name; }

// The handler runs with the mutex held, so it must not call set_change_handler(): the mutex is not
// recursive and the thread would block on itself.
void DataControlClipboard::report_change() {
  std::lock_guard lock(handler_mutex_);
  if (changed_) changed_();
}

// Reaches both read_text() and read(), since each passes its `done` through enter() before asking
// an owner for anything.
void DataControlClipboard::end_reads() { state_->reads->end_all(kOwnerWentAway); }

void DataControlClipboard::set_change_handler(std::function<void()> changed) {
  // Waits for a running handler to finish, so once this returns the old one is no longer in use.
  // An empty function turns reporting off.
  std::lock_guard lock(handler_mutex_);
  changed_ = std::move(changed);
}

// The waiting caller gets its answer through `done`, so each path has to call it. nullopt covers
// an empty clipboard, a selection without text and a password marked secret; connection and pipe
// trouble comes back as a failure.
Outcome<std::optional<std::string>> DataControlClipboard::read_text() {
  return main_.call_async<std::optional<std::string>>([this](Done done) {
    State& state = *state_;
    if (state.broken) {
      done(failure("the compositor closed the clipboard connection"));
      return;
    }
    done = state.reads->enter(std::move(done));
    // A copy of the pointer, so a new selection arriving during the read does not take this offer
    // away.
    const std::shared_ptr<Offer> offer = state.selection;
    if (offer == nullptr) {
      done(std::optional<std::string>());
      return;
    }
    std::optional<std::string> type = offer->text_type();
    if (!type) {
      done(std::optional<std::string>());
      return;
    }
    if (!offer->offers(kPasswordManagerHint)) {
      read_text_of(state, offer, *type, std::move(done));
      return;
    }
    // A password manager's copy: its hint first, and a secret is left alone.
    // The connection may be gone by the time the hint is in.
    fetch(state, offer, kPasswordManagerHint, kHintLimits,
          [state = &state, connected = state.connected, offer, type = *type,
           done = std::move(done)](Outcome<std::string> hint) mutable {
            // A hint that could not be read ends the read, because the text might be a secret and
            // nothing has shown otherwise.
            if (!hint) {
              done(std::unexpected(hint.error()));
              return;
            }
            std::string value = std::move(*hint);
            // Owners may end the word with a newline or a terminating zero. "secret\n\0" loses the
            // zero, then the newline, and compares equal to "secret"; the comparison itself is
            // case-sensitive.
            while (!value.empty() && (value.back() == '\0' || value.back() == '\n')) {
              value.pop_back();
            }
            if (value == "secret") {
              done(std::optional<std::string>());
              return;
            }
            // `connected` comes first, because `state` may already have been freed when this
            // callback runs.
            if (!*connected || state->broken) {
              done(failure("the compositor closed the clipboard connection"));
              return;
            }
            read_text_of(*state, offer, type, std::move(done));
          });
  });
}

Outcome<ClipboardContent> DataControlClipboard::read() {
  return main_.call_async<ClipboardContent>([this](std::function<void(ContentAnswer)> done) {
    State& state = *state_;
    if (state.broken) {
      done(failure("the compositor closed the clipboard connection"));
      return;
    }
    done = state.reads->enter(std::move(done));
    const std::shared_ptr<Offer> offer = state.selection;
    // HTML alone does not count: a selection offering just text/html gives empty content without a
    // request to its owner.
    if (offer == nullptr || (!offer->text_type() && !best_image_type(offer->types))) {
      done(ClipboardContent{});
      return;
    }
    auto reading = std::make_shared<ContentReading>(
        ContentReading{&state, state.connected, offer, std::move(done), {}});
    // Without the hint the chain starts directly; otherwise the first image request waits until
    // the hint has been judged.
    if (!offer->offers(kPasswordManagerHint)) return ContentReading::image(std::move(reading));
    // A password manager's copy: its hint first, and a secret is left alone.
    fetch(state, offer, kPasswordManagerHint, kHintLimits,
          [reading](Outcome<std::string> hint) mutable {
            if (!hint) return reading->done(std::unexpected(hint.error()));
            std::string value = std::move(*hint);
            while (!value.empty() && (value.back() == '\0' || value.back() == '\n')) {
              value.pop_back();
            }
            // A secret looks the same to the caller as an empty clipboard, and neither image, text
            // nor HTML has been requested.
            if (value == "secret") return reading->done(ClipboardContent{});
            if (reading->gone()) {
              return reading->done(failure("the compositor closed the clipboard connection"));
            }
            ContentReading::image(std::move(reading));
          });
  });
}

Status DataControlClipboard::write_text(std::string_view text) {
  std::string copy(text);
  // The lambda owns its copy of the text, and is mutable so that the copy can be moved on into
  // State::offer.
  return main_.call<void>([this, copy = std::move(copy)]() mutable -> Status {
    State& state = *state_;
    if (state.broken) return failure("the compositor closed the clipboard connection");
    // The device is null after the finished event, and set_selection needs a live one.
    if (state.device == nullptr) return failure("the seat has no clipboard any more");
    // Every name in kTextTypes is announced, so programs that know only the older X11 names can
    // paste too.
    std::vector<std::string> types(std::begin(kTextTypes), std::end(kTextTypes));
    return state.offer(std::move(copy), std::move(types));
  });
}

Status DataControlClipboard::write_image(std::string_view png) {
  std::string copy(png);
  return main_.call<void>([this, copy = std::move(copy)]() mutable -> Status {
    State& state = *state_;
    if (state.broken) return failure("the compositor closed the clipboard connection");
    if (state.device == nullptr) return failure("the seat has no clipboard any more");
    // With a single type announced, send() answers a request for another type by closing the pipe.
    return state.offer(std::move(copy), {"image/png"});
  });
}

}  // namespace vyn::gtk
