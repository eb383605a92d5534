// The desktop clipboard on real Wayland compositors (sway, mutter, kwin, one
// per run of this program, see compositor_environment.h): every copy, in a
// Wayland program and in an X11 program, is reported while one of this
// program's windows has the focus, a password manager's secret is never
// read, and what this program copies reaches Wayland programs.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/startup.h"
#include "platform/gtk/desktop_clipboard.h"
#include "platform/gtk/x11_clipboard.h"
#include "platform/gtk/x11_display.h"
#include "platform/headless/headless_platform.h"
#include "support/compositor_environment.h"
#include "support/focused_window.h"
#include "support/loop_wait.h"
#include "support/session_program.h"
#include "support/test_images.h"
#include "support/test_support.h"
#include "support/wayland_offer.h"
// Xlib last: it names macros after common words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status

namespace vyn::testing {
namespace {

using Text = Outcome<std::optional<std::string>>;

Compositor compositor() { return CompositorEnvironment::session()->compositor(); }
bool gtk_on_x11() {
  const char* backend = std::getenv("GDK_BACKEND");
  return backend != nullptr && std::string_view(backend) == "x11";
}

// Runs `request` on another thread, as the core's watcher does, while the
// loop turns: longer than any request can wait (GTK gives up on an X11
// owner after 30 s, on the loop), so the join never waits on a loop nobody
// turns.
template <typename Request>
auto off_main(Request request) {
  using Result = decltype(request());
  std::optional<Result> result;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    result.emplace(request());
    done = true;
  });
  pump_until([&] { return done.load(); }, 40);
  worker.join();
  return std::move(*result);
}

// What each test finds on the clipboard: this program's own copy.
constexpr const char* kBetweenTests = "between tests";

class WaylandClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(CompositorEnvironment::session(), nullptr);
    clipboard.set_change_handler([this] { ++reports; });
    // A program an earlier test ended may still be taken over by mutter (it
    // keeps the text of an owner that exits) a moment later, over a copy
    // made meanwhile. Once a Wayland program pastes this program's own copy,
    // mutter has taken that in, and no older owner's exit replaces it.
    ASSERT_TRUE(pump_until([&] {
      if (!off_main([&] { return clipboard.write_text(kBetweenTests); })) return false;
      SessionProgram paste({"wl-paste", "--no-newline"});
      return paste.finish() == std::optional<std::string>(kBetweenTests);
    }));
  }
  void TearDown() override { clipboard.set_change_handler(nullptr); }

  Text read() {
    return off_main([&] { return clipboard.read_text(); });
  }

  // Waits for a report of a new copy, then reads the clipboard until it
  // holds `expected` (the report may come a moment before the owner answers).
  bool reported_and_read(const std::string& expected, int reports_before) {
    if (!pump_until([&] { return reports.load() > reports_before; })) return false;
    return pump_until([&] { return read() == Text(expected); }, 5);
  }

  gtk::MainThread main;
  gtk::DesktopClipboard clipboard{main};
  std::atomic<int> reports = 0;
};

TEST_F(WaylandClipboardTest, ReadsThroughWhatTheCompositorOffers) {
  using Reader = gtk::DesktopClipboard::Reader;
  EXPECT_TRUE(clipboard.reports_changes());
  switch (compositor()) {
    case Compositor::Sway:
    case Compositor::KWin:
      EXPECT_EQ(clipboard.reader(), Reader::DataControl);
      break;
    case Compositor::Mutter:
      // No data control: XWayland's X11 display, where mutter passes every
      // Wayland copy on.
      EXPECT_EQ(clipboard.reader(), gtk_on_x11() ? Reader::X11 : Reader::XWayland);
      break;
  }
}

TEST_F(WaylandClipboardTest, ACopyInAWaylandProgramIsReportedAndRead) {
  FocusedWindow window;
  pump_for(0.2);
  for (const std::string text : {"copied in wl-copy", "héllo 🎯\nsecond line"}) {
    const int before = reports.load();
    SessionProgram copy({"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"}, text);
    ASSERT_TRUE(copy.started()) << copy.start_error();
    EXPECT_TRUE(reported_and_read(text, before)) << read().value_or("(failed)").value_or("(none)");
  }
}

TEST_F(WaylandClipboardTest, ACopyInAnX11ProgramIsReportedAndRead) {
  FocusedWindow window;
  pump_for(0.2);
  const int before = reports.load();
  SessionProgram copy({"xclip", "-quiet", "-selection", "clipboard", "-i"}, "copied in xclip");
  ASSERT_TRUE(copy.started()) << copy.start_error();
  EXPECT_TRUE(reported_and_read("copied in xclip", before))
      << read().value_or("(failed)").value_or("(none)");
}

TEST_F(WaylandClipboardTest, APasswordManagersSecretIsNeverRead) {
  if (compositor() == Compositor::Mutter) {
    GTEST_SKIP() << "mutter has no data control for a Wayland offer of two types (its X11 side "
                    "is tested below)";
  }
  FocusedWindow window;
  {
    const int before = reports.load();
    WaylandOffer secret({{"text/plain;charset=utf-8", "hunter2"},
                         {std::string(gtk::kPasswordManagerHint), "secret"}});
    ASSERT_TRUE(secret.offering());
    ASSERT_TRUE(pump_until([&] { return reports.load() > before; }));
    EXPECT_EQ(read(), Text(std::nullopt));
    EXPECT_EQ(secret.requests("text/plain;charset=utf-8"), 0);
    EXPECT_EQ(secret.requests(gtk::kPasswordManagerHint), 1);
  }
  const int before = reports.load();
  WaylandOffer open({{"text/plain;charset=utf-8", "not secret"},
                     {std::string(gtk::kPasswordManagerHint), "public"}});
  ASSERT_TRUE(open.offering());
  EXPECT_TRUE(reported_and_read("not secret", before));
}

// An X11 password manager's copy on XWayland: the text beside the hint,
// offered from an X11 connection of the test's own (GTK's, when it draws on
// XWayland).
class X11Offer {
 public:
  X11Offer(std::string text, std::string hint) : text_(std::move(text)), hint_(std::move(hint)) {
    GdkDisplay* display = gdk_display_get_default();
    if (!gtk::is_x11_display(display)) {
      own_display_ = gdk_display_open(CompositorEnvironment::session()->x11_display().c_str());
      display = own_display_;
    }
    clipboard_ = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    GtkTargetEntry targets[] = {{const_cast<char*>("UTF8_STRING"), 0, kText},
                                {const_cast<char*>(gtk::kPasswordManagerHint), 0, kHint}};
    owning_ = gtk_clipboard_set_with_data(clipboard_, targets, 2, &X11Offer::give, nullptr, this);
  }
  ~X11Offer() {
    if (owning_) gtk_clipboard_clear(clipboard_);
    if (own_display_ != nullptr) gdk_display_close(own_display_);
  }
  bool owning() const { return owning_; }
  int text_requests() const { return text_requests_; }

 private:
  enum : guint { kText = 1, kHint = 2 };
  static void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    auto* offer = static_cast<X11Offer*>(data);
    const std::string& bytes = info == kText ? offer->text_ : offer->hint_;
    if (info == kText) ++offer->text_requests_;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
  }

  std::string text_;
  std::string hint_;
  GdkDisplay* own_display_ = nullptr;
  GtkClipboard* clipboard_ = nullptr;
  bool owning_ = false;
  int text_requests_ = 0;
};

TEST_F(WaylandClipboardTest, AnX11PasswordManagersSecretIsNeverRead) {
  FocusedWindow window;
  {
    const int before = reports.load();
    X11Offer secret("hunter2", "secret");
    ASSERT_TRUE(secret.owning());
    ASSERT_TRUE(pump_until([&] { return reports.load() > before; }));
    // Where the compositor passes the copy on to Wayland (mutter always,
    // sway and kwin while an X11 window has the focus) it has done so: sway
    // passes it on without the hint.
    if (compositor() == Compositor::Mutter || gtk_on_x11()) {
      EXPECT_TRUE(pump_until([&] {
        SessionProgram types({"wl-paste", "--list-types"});
        return types.finish().value_or("").find("text/plain") != std::string::npos;
      }));
    }
    EXPECT_TRUE(pump_until([&] { return read() == Text(std::nullopt); }, 5));
    EXPECT_TRUE(secret.owning());
    // mutter's own clipboard manager takes a copy of every X11 copy (to keep
    // it once its owner exits), so only elsewhere is nobody asking.
    if (compositor() != Compositor::Mutter) {
      EXPECT_EQ(secret.text_requests(), 0);
    }
  }
  const int before = reports.load();
  X11Offer open("not secret", "public");
  ASSERT_TRUE(open.owning());
  EXPECT_TRUE(reported_and_read("not secret", before));
}

// An X11 program that takes the clipboard, tells what types it offers and
// then answers no request for the text, as one that is busy or about to exit,
// on an X11 connection of its own. It serves while serve() is called.
class SilentX11Owner {
 public:
  SilentX11Owner() {
    display_ = XOpenDisplay(CompositorEnvironment::session()->x11_display().c_str());
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, clipboard, window_, CurrentTime);
    owning_ = XGetSelectionOwner(display_, clipboard) == window_;
  }
  ~SilentX11Owner() { exit(); }
  SilentX11Owner(const SilentX11Owner&) = delete;
  SilentX11Owner& operator=(const SilentX11Owner&) = delete;

  bool owning() const { return owning_; }

  // Answers what has asked for the types; counts the requests for the text,
  // those from this test program (through GTK where it draws on X11, through
  // the clipboard's own X11 connection where it draws on Wayland) apart: a
  // compositor's bridge asks into a property of another name.
  void serve() {
    if (display_ == nullptr) return;
    const Atom targets = XInternAtom(display_, "TARGETS", False);
    const Atom gtk_property = XInternAtom(display_, "GDK_SELECTION", False);
    const Atom own_property = XInternAtom(display_, gtk::kX11AnswerProperty, False);
    XEvent event;
    while (XCheckTypedWindowEvent(display_, window_, SelectionRequest, &event)) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      if (request.target != targets) {
        ++text_requests_;
        if (request.property == gtk_property || request.property == own_property) {
          ++text_requests_from_this_program_;
        }
        continue;
      }
      const Atom offered[] = {targets, XInternAtom(display_, "UTF8_STRING", False)};
      XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      XEvent answer{};
      answer.xselection.type = SelectionNotify;
      answer.xselection.requestor = request.requestor;
      answer.xselection.selection = request.selection;
      answer.xselection.target = request.target;
      answer.xselection.property = request.property;
      answer.xselection.time = request.time;
      XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
    }
    XFlush(display_);
  }
  int text_requests() {
    serve();
    return text_requests_;
  }
  int text_requests_from_this_program() {
    serve();
    return text_requests_from_this_program_;
  }
  // The program exits without having answered.
  void exit() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  bool owning_ = false;
  int text_requests_ = 0;
  int text_requests_from_this_program_ = 0;
};

// Reads on another thread, as the watcher does, while the test turns the loop.
class ReadInFlight {
 public:
  explicit ReadInFlight(std::function<Text()> read)
      : thread_([this, read = std::move(read)] {
          answer_.emplace(read());
          done_ = true;
        }) {}
  ~ReadInFlight() {
    // Bounded even where GTK waits its own 30 s.
    pump_until([&] { return done(); }, 40);
    thread_.join();
  }
  bool done() const { return done_.load(); }
  // Once done().
  const Text& answer() const { return *answer_; }

 private:
  std::optional<Text> answer_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// The watcher reads nothing else while a read waits, so a read sent to an
// owner that exits without answering must end when it exits, not when a
// limit runs out: GTK gives up on an X11 owner only after 30 s, a read
// through data control after 5 s.
TEST_F(WaylandClipboardTest, AReadWaitingOnAnOwnerThatExitsEndsWithIt) {
  FocusedWindow window;
  // sway and kwin pass an X11 copy on to Wayland while an X11 window has the
  // focus: there the read goes through data control to the compositor's
  // bridge, which waits on the X11 owner with the pipe open.
  const bool bridged = compositor() != Compositor::Mutter && gtk_on_x11();
  {
    SilentX11Owner owner;
    ASSERT_TRUE(owner.owning());
    const int before = reports.load();
    ASSERT_TRUE(pump_until([&] {
      owner.serve();
      return reports.load() >= before + (bridged ? 2 : 1);
    }));
    ReadInFlight reading([&] { return clipboard.read_text(); });
    ASSERT_TRUE(pump_until([&] {
      return owner.text_requests_from_this_program() > 0 ||
             (bridged && owner.text_requests() > 0) || reading.done();
    }));
    ASSERT_FALSE(reading.done()) << "the read ended before it reached the owner";
    owner.exit();
    ASSERT_TRUE(pump_until([&] { return reading.done(); }));
    ASSERT_FALSE(reading.answer().has_value());
    EXPECT_EQ(reading.answer().error(), gtk::kOwnerWentAway);
  }
  // And the next copy is read as usual.
  const int before = reports.load();
  SessionProgram copy({"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"},
                      "after the silent owner");
  ASSERT_TRUE(copy.started()) << copy.start_error();
  EXPECT_TRUE(reported_and_read("after the silent owner", before))
      << read().value_or("(failed)").value_or("(none)");
}

TEST_F(WaylandClipboardTest, WhatThisProgramCopiesReachesWaylandPrograms) {
  FocusedWindow window;
  const int before = reports.load();
  ASSERT_TRUE(off_main([&] { return clipboard.write_text("copied in vyn"); }).has_value());
  // Reported like any other copy.
  EXPECT_TRUE(pump_until([&] { return reports.load() > before; }));
  SessionProgram paste({"wl-paste", "--no-newline"});
  EXPECT_EQ(paste.finish(), std::optional<std::string>("copied in vyn"));
  // Still served after another read, until another program takes it.
  SessionProgram again({"wl-paste", "--no-newline"});
  EXPECT_EQ(again.finish(), std::optional<std::string>("copied in vyn"));
}

TEST_F(WaylandClipboardTest, AnImageCopiedInAWaylandProgramIsReadAsItsOwnerSentIt) {
  FocusedWindow window;
  pump_for(0.2);
  const std::string png = solid_png(40, 30, 0x3355AA);
  const int before = reports.load();
  SessionProgram copy({"wl-copy", "--foreground", "--type", "image/png"}, png);
  ASSERT_TRUE(copy.started()) << copy.start_error();
  ASSERT_TRUE(pump_until([&] { return reports.load() > before; }));
  Outcome<ClipboardContent> content;
  ASSERT_TRUE(pump_until(
      [&] {
        content = off_main([&] { return clipboard.read(); });
        return content && content->image && content->image->bytes == png;
      },
      5))
      << (content ? "no such image" : content.error());
  EXPECT_EQ(content->image->offered_as, "image/png");
  EXPECT_EQ(content->image->size, png.size());
  EXPECT_EQ(content->text, std::nullopt);
}

TEST_F(WaylandClipboardTest, AnImageWithHtmlBesideItBringsBoth) {
  if (compositor() == Compositor::Mutter) {
    GTEST_SKIP() << "mutter has no data control for a Wayland offer of two types";
  }
  FocusedWindow window;
  const std::string png = solid_png(20, 20, 0x00AA00);
  const std::string html = "<img src=\"https://example.org/a.png\" alt=\"A harbour\">";
  const int before = reports.load();
  WaylandOffer offer({{"text/html", html}, {"image/png", png}});
  ASSERT_TRUE(offer.offering());
  ASSERT_TRUE(pump_until([&] { return reports.load() > before; }));
  const auto content = off_main([&] { return clipboard.read(); });
  ASSERT_TRUE(content) << content.error();
  ASSERT_TRUE(content->image);
  EXPECT_EQ(content->image->bytes, png);
  EXPECT_EQ(content->html, html);
  EXPECT_EQ(offer.requests("image/png"), 1);
}

TEST_F(WaylandClipboardTest, AnImageThisProgramCopiesReachesWaylandProgramsAsPng) {
  FocusedWindow window;
  const std::string png = solid_png(24, 12, 0xAA5500);
  ASSERT_TRUE(off_main([&] { return clipboard.write_image(png, 24, 12); }).has_value());
  // Where the copy is made on the X11 side, the compositor offers it to
  // Wayland programs once it has asked for its types.
  std::string offered;
  EXPECT_TRUE(pump_until(
      [&] {
        SessionProgram types({"wl-paste", "--list-types"});
        offered = types.finish().value_or("");
        return offered.find("image/png") != std::string::npos;
      },
      10))
      << offered;
  SessionProgram paste({"wl-paste", "--type", "image/png"});
  EXPECT_EQ(paste.finish(), std::optional<std::string>(png));
}

// The history, with the watcher's loop running on the desktop clipboard:
// each copy is recorded once, without the loop asking twice a second.
class WaylandHistoryTest : public WaylandClipboardTest {
 protected:
  void SetUp() override {
    WaylandClipboardTest::SetUp();
    if (HasFatalFailure()) return;
    clipboard.set_change_handler(nullptr);
    os.set_application_data_folder(home.path() / "data");
    auto started = Application::start(platform, errors, BackgroundLoops::Run);
    ASSERT_TRUE(started.has_value()) << errors.str();
    app = std::move(*started);
  }
  void TearDown() override {
    // A read waiting on the loop is released first, as the desktop's
    // shutdown does.
    main.close();
    if (app) app->stop_background_loops();
    app.reset();
  }
  Json items() {
    return app->dispatcher().dispatch("get_clipboard_history", Json::object()).value.tree();
  }
  std::vector<std::string> history() {
    const Json items = this->items();
    std::vector<std::string> texts;
    for (const Json& item : items) texts.push_back(item["content"].get<std::string>());
    return texts;
  }

  TempDir home;
  ManualClock clock;
  HeadlessPlatform os{clock};
  Platform platform{.windows = os,
                    .events = os,
                    .notifier = os,
                    .clipboard = clipboard,
                    .hot_keys = os,
                    .tray = os,
                    .shell = os,
                    .clock = clock,
                    .folders = os,
                    .images = system_image_codec()};
  std::ostringstream errors;
  std::unique_ptr<Application> app;
};

TEST_F(WaylandHistoryTest, EveryCopyIsRecordedOnce) {
  FocusedWindow window;
  using History = std::vector<std::string>;
  // What is on the clipboard is recorded at start.
  ASSERT_TRUE(pump_until([&] { return history() == History{kBetweenTests}; }))
      << ::testing::PrintToString(history());
  const History before = history();
  auto added = [&] {
    const History now = history();
    return History(now.begin(), now.end() - static_cast<std::ptrdiff_t>(before.size()));
  };
  // Each program still runs when the next one copies, as a person's
  // programs do: the clipboard changes hands by a copy, not by a program's
  // exit racing the next copy through the compositor (mutter, told of the
  // exit only after the next copy, offers the exited program's text again).
  SessionProgram first({"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"},
                       "first from wayland");
  ASSERT_TRUE(pump_until([&] { return added() == History{"first from wayland"}; }))
      << ::testing::PrintToString(history());
  {
    SessionProgram copy({"xclip", "-quiet", "-selection", "clipboard", "-i"}, "then from x11");
    ASSERT_TRUE(pump_until([&] { return added().size() == 2; }))
        << ::testing::PrintToString(history());
    if (compositor() == Compositor::Mutter) {
      // A person's X11 program outlives its copy by more than the moment
      // mutter takes to take the copy in (Wayland programs then paste it)
      // and keep one of its own, which it offers once the owner exits.
      EXPECT_TRUE(pump_until([&] {
        SessionProgram paste({"wl-paste", "--no-newline"});
        return paste.finish() == std::optional<std::string>("then from x11");
      }));
    }
  }
  // The X11 owner has gone (mutter takes its text over, which is no new
  // copy); the next copy is the next item.
  pump_for(0.5);
  SessionProgram copy({"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"},
                      "last from wayland");
  ASSERT_TRUE(pump_until([&] { return added().size() == 3; }))
      << ::testing::PrintToString(history());
  EXPECT_EQ(added(), (History{"last from wayland", "then from x11", "first from wayland"}));
}

TEST_F(WaylandHistoryTest, ACopiedImageIsRecorded) {
  FocusedWindow window;
  pump_for(0.5);
  const std::string png = solid_png(64, 48, 0x123456);
  SessionProgram copy({"wl-copy", "--foreground", "--type", "image/png"}, png);
  ASSERT_TRUE(pump_until([&] {
    const Json now = items();
    return !now.empty() && now[0].contains("image") && now[0]["image"]["width"] == 64;
  })) << items().dump();
  EXPECT_EQ(items()[0]["category"], "Images");
  EXPECT_EQ(items()[0]["image"]["bytes"], png.size());
}

}  // namespace
}  // namespace vyn::testing
