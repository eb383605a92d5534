#include "platform/gtk/x11_clipboard.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/gtk/desktop_clipboard.h"
#include "platform/gtk/waiting_reads.h"
#include "platform/linux/clipboard_types.h"
// Xlib last: it names macros after common words (the platform types are
// meant below).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#undef Status
#undef None

namespace vyn::gtk {
namespace {

constexpr Atom kNoAtom = 0L;
constexpr Window kNoWindow = 0L;

// How much of an answer is taken, and for how long an owner may take to
// give it (a read through data control has the same bounds).
struct Bounds {
  size_t max_bytes;
  std::chrono::milliseconds limit;
};
constexpr Bounds kTargetsBounds{.max_bytes = 4096 * 4, .limit = std::chrono::seconds(5)};
constexpr Bounds kHintBounds{.max_bytes = 256, .limit = std::chrono::seconds(5)};
constexpr Bounds kTextBounds{.max_bytes = 1 << 20, .limit = std::chrono::seconds(5)};
constexpr Bounds kImageBounds{.max_bytes = SystemClipboard::kMaxOfferedImageBytes,
                              .limit = std::chrono::seconds(10)};
constexpr Bounds kHtmlBounds{.max_bytes = 1 << 20, .limit = std::chrono::seconds(5)};

// How a read ends whose answer is larger than its bounds.
constexpr const char* kSentTooMuch = "the clipboard's owner sent more than may be read";

// --- Errors ------------------------------------------------------------------
//
// Xlib's default handlers end the program: at a protocol error (a program
// that asked for the clipboard and went away before the answer reached its
// window) and when the connection breaks (XWayland stopped or restarted by
// the compositor). The connection's own exit handler is reached only when
// the process-wide handler returns, and Xlib's exits before. Errors on this
// program's own connections are expected: a protocol error is ignored, a
// broken connection is left to the exit handler (State::connection_lost).
// Errors on other connections go to the handler that was in place before
// (GDK's, where it drives an X11 display of its own).

std::mutex& displays_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<Display*>& own_displays() {
  static std::set<Display*> displays;  // guarded by displays_mutex()
  return displays;
}
bool is_own(Display* display) {
  std::lock_guard lock(displays_mutex());
  return own_displays().contains(display);
}

XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_connection_error_handler = nullptr;

int on_protocol_error(Display* display, XErrorEvent* error) {
  if (is_own(display)) return 0;
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// Returning hands over to the display's exit handler (Xlib's ends the
// program).
int on_connection_error(Display* display) {
  if (is_own(display)) return 0;
  return previous_connection_error_handler != nullptr ? previous_connection_error_handler(display)
                                                      : 0;
}

void own_display(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    previous_error_handler = XSetErrorHandler(&on_protocol_error);
    previous_connection_error_handler = XSetIOErrorHandler(&on_connection_error);
  });
  std::lock_guard lock(displays_mutex());
  own_displays().insert(display);
}

void disown_display(Display* display) {
  std::lock_guard lock(displays_mutex());
  own_displays().erase(display);
}

// --- Text encodings ------------------------------------------------------------

std::optional<std::string> converted(const std::string& bytes, const char* to, const char* from) {
  gsize written = 0;
  gchar* result = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), to, from, nullptr,
                            &written, nullptr);
  if (result == nullptr) return std::nullopt;
  std::string text(result, written);
  g_free(result);
  return text;
}

}  // namespace

// --- State -------------------------------------------------------------------

struct X11Clipboard::State {
  // The atoms used, interned in one round trip.
  struct Atoms {
    Atom clipboard, targets, incremental, utf8_string, text_plain_utf8, text_plain, text,
        compound_text, hint, active_window, answer, png;
  };

  // An owner's answer: a property's type and value (8-bit items as bytes,
  // 32-bit ones as numbers).
  struct Answer {
    Atom type = kNoAtom;
    int format = 0;
    std::string bytes;
    std::vector<unsigned long> items;
    size_t size() const { return bytes.size() + items.size() * 4; }
  };
  // The owner's answer; no answer when it has no such type (or there is no
  // owner).
  using Fetched = std::function<void(Outcome<std::optional<Answer>>)>;

  // One request for one type, answered into a window of its own, so that a
  // late answer to an ended request never passes for the answer to another.
  struct Transfer {
    State* state = nullptr;
    Window window = kNoWindow;
    size_t max_bytes = 0;
    bool incremental = false;  // the owner sends the value in pieces
    Answer answer;
    guint timer = 0;
    Fetched done;
  };

  Display* display = nullptr;
  Window root = kNoWindow;
  Window owner = kNoWindow;  // this program's window that holds the clipboard
  Atoms atoms{};
  int xfixes_event_base = 0;
  size_t max_property_bytes = 0;  // what one request can set
  GSource* watch = nullptr;
  bool broken = false;
  std::map<Window, std::unique_ptr<Transfer>> transfers;
  // What this program put on the clipboard, served while it holds it: a
  // text, or an image's PNG.
  enum class Served { Text, Image };
  bool owning = false;
  Served served_kind = Served::Text;
  std::string served;
  std::optional<std::string> served_latin1;  // where the text can be written so
  std::function<void(Change)> on_change;

  explicit State(Display* opened) : display(opened) { own_display(display); }

  ~State() {
    end_transfers(kShuttingDown);
    if (watch != nullptr) {
      g_source_destroy(watch);
      g_source_unref(watch);
    }
    forget_served();
    // Closing ends the ownership, and takes the windows with it.
    XCloseDisplay(display);
    disown_display(display);
  }

  // Xlib calls this instead of ending the program when the connection
  // breaks, from inside the call that found it: only marks it.
  static void connection_lost(Display*, void* data) { static_cast<State*>(data)->broken = true; }

  void flush() {
    if (!broken) XFlush(display);
  }

  void forget_served() {
    std::fill(served.begin(), served.end(), '\0');
    served.clear();
    if (served_latin1) std::fill(served_latin1->begin(), served_latin1->end(), '\0');
    served_latin1.reset();
    served_kind = Served::Text;
    owning = false;
  }

  // --- The loop --------------------------------------------------------------

  struct Watch {
    GSource source;
    State* state;
    gpointer tag;
  };

  // Xlib reads events into its queue during any call that waits for a
  // reply, so the descriptor alone does not say whether some are waiting.
  static gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    const State* state = reinterpret_cast<Watch*>(source)->state;
    return !state->broken && XEventsQueued(state->display, QueuedAlready) > 0;
  }
  static gboolean check(GSource* source) {
    auto* watch = reinterpret_cast<Watch*>(source);
    if (g_source_query_unix_fd(source, watch->tag) != 0) return TRUE;
    return !watch->state->broken && XEventsQueued(watch->state->display, QueuedAlready) > 0;
  }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    auto* watch = reinterpret_cast<Watch*>(source);
    State& state = *watch->state;
    const GIOCondition condition = g_source_query_unix_fd(source, watch->tag);
    while (!state.broken && XPending(state.display) > 0) {
      XEvent event;
      XNextEvent(state.display, &event);
      state.handle(event);
    }
    if ((condition & (G_IO_ERR | G_IO_HUP)) != 0) state.broken = true;
    if (!state.broken) return G_SOURCE_CONTINUE;
    g_source_unref(state.watch);
    state.watch = nullptr;
    state.end_transfers(kX11ConnectionLost);
    return G_SOURCE_REMOVE;
  }

  void watch_connection() {
    static GSourceFuncs functions = {
        .prepare = &State::prepare, .check = &State::check, .dispatch = &State::dispatch};
    watch = g_source_new(&functions, sizeof(Watch));
    auto* source = reinterpret_cast<Watch*>(watch);
    source->state = this;
    source->tag = g_source_add_unix_fd(watch, ConnectionNumber(display),
                                       static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP));
    g_source_attach(watch, nullptr);
  }

  void handle(XEvent& event) {
    if (event.type == xfixes_event_base + XFixesSelectionNotify) {
      const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
      if (notify.selection != atoms.clipboard || !on_change) return;
      on_change(notify.subtype == XFixesSetSelectionOwnerNotify ? Change::NewOwner
                                                                : Change::OwnerGone);
      return;
    }
    switch (event.type) {
      case SelectionNotify:
        answered(event.xselection);
        break;
      case PropertyNotify:
        if (event.xproperty.state == PropertyNewValue) piece(event.xproperty);
        break;
      case SelectionRequest:
        serve(event.xselectionrequest);
        break;
      case SelectionClear:
        if (event.xselectionclear.window == owner &&
            event.xselectionclear.selection == atoms.clipboard) {
          forget_served();
        }
        break;
      default:
        break;
    }
  }

  // --- Reading ---------------------------------------------------------------

  // Asks the owner for `target`; `done` runs on the loop, exactly once.
  void fetch(Atom target, Bounds bounds, Fetched done) {
    if (broken) {
      done(failure(kX11ConnectionLost));
      return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->state = this;
    transfer->max_bytes = bounds.max_bytes;
    transfer->done = std::move(done);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;  // for the pieces of a large answer
    transfer->window = XCreateWindow(display, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                     nullptr, CWEventMask, &attributes);
    XConvertSelection(display, atoms.clipboard, target, atoms.answer, transfer->window,
                      CurrentTime);
    flush();
    transfer->timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(bounds.limit.count()),
        [](gpointer data) -> gboolean {
          auto* late = static_cast<Transfer*>(data);
          late->timer = 0;
          late->state->finish(late->window,
                              failure("the clipboard's owner did not answer in time"));
          return G_SOURCE_REMOVE;
        },
        transfer.get(), nullptr);
    const Window window = transfer->window;
    transfers.emplace(window, std::move(transfer));
  }

  void finish(Window window, Outcome<std::optional<Answer>> result) {
    auto found = transfers.find(window);
    if (found == transfers.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers.erase(found);
    if (transfer->timer != 0) g_source_remove(transfer->timer);
    if (!broken) {
      XDestroyWindow(display, transfer->window);
      flush();
    }
    transfer->done(std::move(result));
  }

  void end_transfers(const char* why) {
    while (!transfers.empty()) finish(transfers.begin()->first, failure(why));
  }

  // Moves the property's value onto the transfer's answer, deleting it.
  enum class Taken { Fits, TooMuch, Unreadable };
  Taken take(Transfer& transfer, Atom* type) {
    const size_t room = transfer.max_bytes - std::min(transfer.max_bytes, transfer.answer.size());
    Atom actual_type = kNoAtom;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, transfer.window, atoms.answer, 0,
                                       static_cast<long>(room / 4 + 1), True, AnyPropertyType,
                                       &actual_type, &format, &count, &left, &data);
    *type = actual_type;
    const bool readable = got == Success && (format == 8 || format == 32);
    bool fits = readable && left == 0;
    if (fits && format == 8) {
      transfer.answer.bytes.append(reinterpret_cast<const char*>(data), count);
    } else if (fits) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      transfer.answer.items.insert(transfer.answer.items.end(), items, items + count);
    }
    if (fits && count > 0) transfer.answer.format = format;
    if (data != nullptr) XFree(data);
    if (!readable) return Taken::Unreadable;
    return fits && transfer.answer.size() <= transfer.max_bytes ? Taken::Fits : Taken::TooMuch;
  }

  // Ends the transfer as `taken` says it could not be read.
  void refuse(Window window, Taken taken) {
    finish(window,
           failure(taken == Taken::TooMuch ? kSentTooMuch
                                           : "the clipboard's owner sent nothing readable"));
  }

  void answered(const XSelectionEvent& event) {
    auto found = transfers.find(event.requestor);
    if (found == transfers.end()) return;
    Transfer& transfer = *found->second;
    if (event.property == kNoAtom) {
      finish(event.requestor, std::optional<Answer>());  // refused
      return;
    }
    Atom type = kNoAtom;
    const Taken taken = take(transfer, &type);
    if (taken != Taken::Fits) return refuse(event.requestor, taken);
    if (type == atoms.incremental) {
      // The value follows in pieces, each put in the property once the last
      // was taken (the read above deleted it), until an empty one. The
      // announcement holds the value's size (at least): one too large is
      // not sent for.
      const std::vector<unsigned long>& announced = transfer.answer.items;
      if (announced.size() == 1 && announced[0] > transfer.max_bytes) {
        return refuse(event.requestor, Taken::TooMuch);
      }
      transfer.incremental = true;
      transfer.answer = Answer();
      return;
    }
    transfer.answer.type = type;
    finish(event.requestor, std::optional<Answer>(std::move(transfer.answer)));
  }

  void piece(const XPropertyEvent& event) {
    auto found = transfers.find(event.window);
    if (found == transfers.end() || !found->second->incremental || event.atom != atoms.answer) {
      return;
    }
    Transfer& transfer = *found->second;
    const size_t before = transfer.answer.size();
    Atom type = kNoAtom;
    const Taken taken = take(transfer, &type);
    if (taken != Taken::Fits) return refuse(event.window, taken);
    if (transfer.answer.size() > before) {
      transfer.answer.type = type;
      flush();  // the deletion, which asks for the next piece
      return;
    }
    finish(event.window, std::optional<Answer>(std::move(transfer.answer)));
  }

  // What the owner offers, judged by its types: a secret from a password
  // manager is left alone, and a clipboard with nothing to read needs no
  // second round trip.
  enum class Offered { Nothing, Secret, Readable };
  // Whether the image and the HTML offered count (they need the types'
  // names, one more round trip to the display).
  enum class Scope { TextOnly, TextAndImage };
  struct Judgement {
    Offered offered = Offered::Nothing;
    Atom text_type = kNoAtom;   // the best type the text is offered as
    Atom image_type = kNoAtom;  // the best type the image is offered as
    std::string image_type_name;
    Atom html_type = kNoAtom;
  };

  // The image and HTML types among `offered` (a list of atoms from an owner).
  void judge_images(const std::vector<unsigned long>& offered, Judgement& judgement) {
    if (offered.empty() || broken) return;
    std::vector<Atom> types(offered.begin(), offered.end());
    std::vector<char*> names(types.size(), nullptr);
    if (XGetAtomNames(display, types.data(), static_cast<int>(types.size()), names.data()) == 0) {
      // One name unknown to the display fails the call, but may have left others.
      for (char* name : names) {
        if (name != nullptr) XFree(name);
      }
      return;
    }
    std::vector<std::string> spelt;
    for (size_t i = 0; i < names.size(); ++i) {
      spelt.emplace_back(names[i] != nullptr ? names[i] : "");
      if (names[i] != nullptr) XFree(names[i]);
      if (judgement.html_type == kNoAtom && is_html_type(spelt.back())) {
        judgement.html_type = types[i];
      }
    }
    const std::optional<std::string> best = best_image_type(spelt);
    if (!best) return;
    for (size_t i = 0; i < spelt.size(); ++i) {
      if (spelt[i] != *best) continue;
      judgement.image_type = types[i];
      judgement.image_type_name = *best;
      return;
    }
  }

  void judge(Scope scope, std::function<void(Outcome<Judgement>)> done) {
    fetch(atoms.targets, kTargetsBounds,
          [this, scope, done = std::move(done)](Outcome<std::optional<Answer>> targets) {
            if (!targets) {
              done(std::unexpected(targets.error()));
              return;
            }
            Judgement judgement;
            const std::vector<unsigned long> none;
            const std::vector<unsigned long>& offered =
                targets->has_value() ? (*targets)->items : none;
            // The text types, best first.
            for (Atom type : {atoms.utf8_string, atoms.text_plain_utf8, Atom{XA_STRING}, atoms.text,
                              atoms.compound_text, atoms.text_plain}) {
              if (std::ranges::find(offered, type) != offered.end()) {
                judgement.text_type = type;
                break;
              }
            }
            if (scope == Scope::TextAndImage) judge_images(offered, judgement);
            if (judgement.text_type == kNoAtom && judgement.image_type == kNoAtom) {
              done(judgement);
              return;
            }
            judgement.offered = Offered::Readable;
            if (std::ranges::find(offered, atoms.hint) == offered.end()) {
              done(judgement);
              return;
            }
            fetch(atoms.hint, kHintBounds,
                  [judgement, done](Outcome<std::optional<Answer>> hint) mutable {
                    if (!hint) {
                      done(std::unexpected(hint.error()));
                      return;
                    }
                    std::string value = hint->has_value() ? (*hint)->bytes : std::string();
                    while (!value.empty() && (value.back() == '\0' || value.back() == '\n')) {
                      value.pop_back();
                    }
                    if (value == "secret") judgement.offered = Offered::Secret;
                    done(judgement);
                  });
          });
  }

  // The answer as UTF-8: as sent for the UTF-8 types, converted from the
  // older X11 encodings.
  std::optional<std::string> text_of(Answer& answer) {
    if (answer.format != 8) {
      return answer.size() == 0 ? std::optional<std::string>("") : std::nullopt;
    }
    if (answer.type == XA_STRING) return converted(answer.bytes, "UTF-8", "ISO-8859-1");
    if (answer.type == atoms.compound_text) {
      XTextProperty property{};
      property.value = reinterpret_cast<unsigned char*>(answer.bytes.data());
      property.encoding = answer.type;
      property.format = 8;
      property.nitems = answer.bytes.size();
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(display, &property, &list, &count) < 0) return std::nullopt;
      std::string text;
      for (int i = 0; i < count; ++i) text += list[i];
      XFreeStringList(list);
      return text;
    }
    return std::move(answer.bytes);
  }

  // Whether a window of an X11 program has the focus: _NET_ACTIVE_WINDOW on
  // the root window, none while a Wayland window has it.
  bool x11_window_focused() {
    if (broken) return false;
    Atom type = kNoAtom;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, root, atoms.active_window, 0, 1, False, XA_WINDOW,
                                       &type, &format, &count, &left, &data);
    const bool focused = got == Success && data != nullptr && type == XA_WINDOW && format == 32 &&
                         count == 1 && *reinterpret_cast<const unsigned long*>(data) != 0;
    if (data != nullptr) XFree(data);
    return focused;
  }

  // --- Serving ---------------------------------------------------------------

  // Makes this program the clipboard's owner, serving what `served` holds.
  Status take_clipboard() {
    XSetSelectionOwner(display, atoms.clipboard, owner, CurrentTime);
    if (XGetSelectionOwner(display, atoms.clipboard) != owner || broken) {
      forget_served();
      return failure("the X11 display did not give this program the clipboard");
    }
    // A program that took the clipboard before this call did is told to
    // this program before the answer above: that loss is not this copy's.
    XEvent stale;
    while (XCheckTypedWindowEvent(display, owner, SelectionClear, &stale)) {
    }
    owning = true;
    // The display reports the new owner, which reports the copy.
    return ok_status();
  }

  void serve(const XSelectionRequestEvent& request) {
    // A requestor of the oldest kind names no property: the target's name
    // is used.
    const Atom property = request.property != kNoAtom ? request.property : request.target;
    bool given = false;
    const bool serving = owning && request.owner == owner && request.selection == atoms.clipboard;
    if (serving && served_kind == Served::Image) {
      if (request.target == atoms.targets) {
        const Atom offered[] = {atoms.targets, atoms.png};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered),
                        static_cast<int>(std::size(offered)));
        given = true;
      } else if (request.target == atoms.png) {
        XChangeProperty(display, request.requestor, property, atoms.png, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(served.data()),
                        static_cast<int>(served.size()));
        given = true;
      }
    } else if (serving) {
      if (request.target == atoms.targets) {
        std::vector<Atom> offered = {atoms.targets, atoms.utf8_string, atoms.text_plain_utf8,
                                     atoms.text};
        if (served_latin1) offered.push_back(XA_STRING);
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()),
                        static_cast<int>(offered.size()));
        given = true;
      } else if (request.target == atoms.utf8_string || request.target == atoms.text_plain_utf8 ||
                 request.target == atoms.text) {
        // TEXT lets the owner choose the encoding.
        const Atom type = request.target == atoms.text ? atoms.utf8_string : request.target;
        XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(served.data()),
                        static_cast<int>(served.size()));
        given = true;
      } else if (request.target == XA_STRING && served_latin1) {
        XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(served_latin1->data()),
                        static_cast<int>(served_latin1->size()));
        given = true;
      }
    }
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = given ? property : kNoAtom;
    answer.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
    flush();
  }
};

// --- X11Clipboard ------------------------------------------------------------

X11Clipboard::X11Clipboard(MainThread& main, std::unique_ptr<State> state)
    : main_(main), state_(std::move(state)) {
  state_->on_change = [this](Change change) { report_change(change); };
}

X11Clipboard::~X11Clipboard() = default;

std::unique_ptr<X11Clipboard> X11Clipboard::connect(MainThread& main, const char* name) {
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return nullptr;
  auto state = std::make_unique<State>(display);
  XSetIOErrorExitHandler(display, &State::connection_lost, state.get());
  int error_base = 0;
  int major = 5;
  int minor = 0;
  if (!XFixesQueryExtension(display, &state->xfixes_event_base, &error_base) ||
      !XFixesQueryVersion(display, &major, &minor)) {
    return nullptr;
  }
  State::Atoms& atoms = state->atoms;
  const std::pair<const char*, Atom*> wanted[] = {
      {"CLIPBOARD", &atoms.clipboard},
      {"TARGETS", &atoms.targets},
      {"INCR", &atoms.incremental},
      {"UTF8_STRING", &atoms.utf8_string},
      {"text/plain;charset=utf-8", &atoms.text_plain_utf8},
      {"text/plain", &atoms.text_plain},
      {"TEXT", &atoms.text},
      {"COMPOUND_TEXT", &atoms.compound_text},
      {kPasswordManagerHint, &atoms.hint},
      {"_NET_ACTIVE_WINDOW", &atoms.active_window},
      {kX11AnswerProperty, &atoms.answer},
      {"image/png", &atoms.png},
  };
  char* names[std::size(wanted)];
  Atom interned[std::size(wanted)];
  for (size_t i = 0; i < std::size(wanted); ++i) names[i] = const_cast<char*>(wanted[i].first);
  if (XInternAtoms(display, names, static_cast<int>(std::size(wanted)), False, interned) == 0) {
    return nullptr;
  }
  for (size_t i = 0; i < std::size(wanted); ++i) *wanted[i].second = interned[i];
  const long max_request = XExtendedMaxRequestSize(display) != 0 ? XExtendedMaxRequestSize(display)
                                                                 : XMaxRequestSize(display);
  // The request's own fields take some of it.
  state->max_property_bytes = static_cast<size_t>(max_request) * 4 - 100;
  state->root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  state->owner = XCreateWindow(display, state->root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                               nullptr, 0, &attributes);
  XFixesSelectSelectionInput(display, state->root, state->atoms.clipboard,
                             XFixesSetSelectionOwnerNotifyMask |
                                 XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  XSync(display, False);
  if (state->broken) return nullptr;
  state->watch_connection();
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(main, std::move(state)));
}

void X11Clipboard::report_change(Change change) {
  std::lock_guard lock(handler_mutex_);
  if (changed_) changed_(change);
}

void X11Clipboard::set_change_handler(std::function<void(Change)> changed) {
  std::lock_guard lock(handler_mutex_);
  changed_ = std::move(changed);
}

void X11Clipboard::end_reads() { state_->end_transfers(kOwnerWentAway); }

Outcome<std::optional<std::string>> X11Clipboard::read_text() {
  using Done = std::function<void(Outcome<std::optional<std::string>>)>;
  return main_.call_async<std::optional<std::string>>([this](Done done) {
    State& state = *state_;
    state.judge(State::Scope::TextOnly,
                [&state, done = std::move(done)](Outcome<State::Judgement> judged) {
                  if (!judged) {
                    done(std::unexpected(judged.error()));
                    return;
                  }
                  if (judged->offered != State::Offered::Readable || judged->text_type == kNoAtom) {
                    done(std::optional<std::string>());
                    return;
                  }
                  state.fetch(judged->text_type, kTextBounds,
                              [&state, done](Outcome<std::optional<State::Answer>> answer) {
                                if (!answer) {
                                  done(std::unexpected(answer.error()));
                                  return;
                                }
                                if (!answer->has_value()) {
                                  done(std::optional<std::string>());
                                  return;
                                }
                                done(state.text_of(**answer));
                              });
                });
  });
}

namespace {

// One read of the image, then the text, then (for an image without text)
// the HTML, one after another on the loop.
struct ContentReading {
  X11Clipboard::State* state;
  X11Clipboard::State::Judgement judged;
  std::function<void(Outcome<ClipboardContent>)> done;
  ClipboardContent content;

  using Answer = Outcome<std::optional<X11Clipboard::State::Answer>>;

  static void image(std::shared_ptr<ContentReading> reading) {
    if (reading->judged.image_type == kNoAtom) return text(std::move(reading));
    X11Clipboard::State& state = *reading->state;
    state.fetch(reading->judged.image_type, kImageBounds, [reading](Answer answer) mutable {
      const std::string& type = reading->judged.image_type_name;
      if (answer && answer->has_value() && (*answer)->format == 8) {
        const uint64_t size = (*answer)->bytes.size();
        reading->content.image = OfferedImage{std::move((*answer)->bytes), type, size};
      } else if (!answer && answer.error() == kSentTooMuch) {
        reading->content.image = OfferedImage{{}, type, SystemClipboard::kMaxOfferedImageBytes + 1};
      } else if (!answer) {
        return reading->done(std::unexpected(answer.error()));
      }
      text(std::move(reading));
    });
  }

  static void text(std::shared_ptr<ContentReading> reading) {
    if (reading->judged.text_type == kNoAtom) return html(std::move(reading));
    X11Clipboard::State& state = *reading->state;
    state.fetch(reading->judged.text_type, kTextBounds, [reading](Answer answer) mutable {
      if (!answer) return reading->done(std::unexpected(answer.error()));
      if (answer->has_value()) reading->content.text = reading->state->text_of(**answer);
      html(std::move(reading));
    });
  }

  static void html(std::shared_ptr<ContentReading> reading) {
    if (!reading->content.image || reading->content.text || reading->judged.html_type == kNoAtom) {
      return reading->done(std::move(reading->content));
    }
    X11Clipboard::State& state = *reading->state;
    state.fetch(reading->judged.html_type, kHtmlBounds, [reading](Answer answer) mutable {
      // The HTML is only a caption: without it the image still counts.
      if (answer && answer->has_value() && (*answer)->format == 8) {
        reading->content.html = html_as_utf8((*answer)->bytes);
      }
      reading->done(std::move(reading->content));
    });
  }
};

}  // namespace

Outcome<ClipboardContent> X11Clipboard::read() {
  using Done = std::function<void(Outcome<ClipboardContent>)>;
  return main_.call_async<ClipboardContent>([this](Done done) {
    State& state = *state_;
    state.judge(State::Scope::TextAndImage,
                [&state, done = std::move(done)](Outcome<State::Judgement> judged) mutable {
                  if (!judged) {
                    done(std::unexpected(judged.error()));
                    return;
                  }
                  if (judged->offered != State::Offered::Readable) {
                    done(ClipboardContent{});
                    return;
                  }
                  ContentReading::image(std::make_shared<ContentReading>(
                      ContentReading{&state, std::move(*judged), std::move(done), {}}));
                });
  });
}

Outcome<bool> X11Clipboard::secret_while_focused() {
  return main_.call_async<bool>([this](std::function<void(Outcome<bool>)> done) {
    State& state = *state_;
    if (!state.x11_window_focused()) {
      done(false);
      return;
    }
    state.judge(State::Scope::TextOnly, [done = std::move(done)](Outcome<State::Judgement> judged) {
      if (!judged) {
        done(std::unexpected(judged.error()));
        return;
      }
      done(judged->offered == State::Offered::Secret);
    });
  });
}

Status X11Clipboard::write_text(std::string_view text) {
  std::string copy(text);
  return main_.call<void>([this, copy = std::move(copy)]() mutable -> Status {
    State& state = *state_;
    if (state.broken) return failure(kX11ConnectionLost);
    // One request carries the whole text (16 MiB where the server has big
    // requests, as XWayland does); the text is never sent in pieces.
    if (copy.size() > state.max_property_bytes) {
      return failure("the text is too large for the X11 clipboard");
    }
    state.forget_served();
    state.served_latin1 = converted(copy, "ISO-8859-1", "UTF-8");
    state.served = std::move(copy);
    return state.take_clipboard();
  });
}

Status X11Clipboard::write_image(std::string_view png) {
  std::string copy(png);
  return main_.call<void>([this, copy = std::move(copy)]() mutable -> Status {
    State& state = *state_;
    if (state.broken) return failure(kX11ConnectionLost);
    // Sent whole, as a text is.
    if (copy.size() > state.max_property_bytes) {
      return failure("the image is too large for the X11 clipboard");
    }
    state.forget_served();
    state.served_kind = State::Served::Image;
    state.served = std::move(copy);
    return state.take_clipboard();
  });
}

}  // namespace vyn::gtk
