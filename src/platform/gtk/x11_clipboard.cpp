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
        compound_text, hint, active_window, answer;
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
  // What this program put on the clipboard, served while it holds it.
  bool owning = false;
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
  // False when it does not fit.
  bool take(Transfer& transfer, Atom* type) {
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
    bool fits = got == Success && left == 0 && (format == 8 || format == 32);
    if (fits && format == 8) {
      transfer.answer.bytes.append(reinterpret_cast<const char*>(data), count);
    } else if (fits) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      transfer.answer.items.insert(transfer.answer.items.end(), items, items + count);
    }
    if (fits && count > 0) transfer.answer.format = format;
    if (data != nullptr) XFree(data);
    return fits && transfer.answer.size() <= transfer.max_bytes;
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
    if (!take(transfer, &type)) {
      finish(event.requestor, failure("the clipboard's owner sent too much or nothing readable"));
      return;
    }
    if (type == atoms.incremental) {
      // The value follows in pieces, each put in the property once the last
      // was taken (the read above deleted it), until an empty one.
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
    if (!take(transfer, &type)) {
      finish(event.window, failure("the clipboard's owner sent too much or nothing readable"));
      return;
    }
    if (transfer.answer.size() > before) {
      transfer.answer.type = type;
      flush();  // the deletion, which asks for the next piece
      return;
    }
    finish(event.window, std::optional<Answer>(std::move(transfer.answer)));
  }

  // What the owner offers, judged by its types: a secret from a password
  // manager is left alone, and a clipboard without text needs no second
  // round trip.
  enum class Offered { NoText, Secret, Text };
  struct Judgement {
    Offered offered = Offered::NoText;
    Atom text_type = kNoAtom;  // the best type the text is offered as
  };

  void judge(std::function<void(Outcome<Judgement>)> done) {
    fetch(atoms.targets, kTargetsBounds,
          [this, done = std::move(done)](Outcome<std::optional<Answer>> targets) {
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
            if (judgement.text_type == kNoAtom) {
              done(judgement);
              return;
            }
            judgement.offered = Offered::Text;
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

  void serve(const XSelectionRequestEvent& request) {
    // A requestor of the oldest kind names no property: the target's name
    // is used.
    const Atom property = request.property != kNoAtom ? request.property : request.target;
    bool given = false;
    if (owning && request.owner == owner && request.selection == atoms.clipboard) {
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
    state.judge([&state, done = std::move(done)](Outcome<State::Judgement> judged) {
      if (!judged) {
        done(std::unexpected(judged.error()));
        return;
      }
      if (judged->offered != State::Offered::Text) {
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

Outcome<bool> X11Clipboard::secret_while_focused() {
  return main_.call_async<bool>([this](std::function<void(Outcome<bool>)> done) {
    State& state = *state_;
    if (!state.x11_window_focused()) {
      done(false);
      return;
    }
    state.judge([done = std::move(done)](Outcome<State::Judgement> judged) {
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
    XSetSelectionOwner(state.display, state.atoms.clipboard, state.owner, CurrentTime);
    if (XGetSelectionOwner(state.display, state.atoms.clipboard) != state.owner || state.broken) {
      state.forget_served();
      return failure("the X11 display did not give this program the clipboard");
    }
    // A program that took the clipboard before this call did is told to
    // this program before the answer above: that loss is not this copy's.
    XEvent stale;
    while (XCheckTypedWindowEvent(state.display, state.owner, SelectionClear, &stale)) {
    }
    state.owning = true;
    // The display reports the new owner, which reports the copy.
    return ok_status();
  });
}

}  // namespace vyn::gtk
