// The X11 clipboard on a connection of its own, against a real X server
// (Xvfb): the owners it reads are X11 connections of the test's own that
// answer as scripted (whole, in pieces, in Latin-1, refusing, silent; texts,
// images and HTML), what it copies (a text or an image) is pasted by xclip,
// and a second X server of the test's own goes away under it.
#include "platform/gtk/x11_clipboard.h"

#include <glib-unix.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/gtk/desktop_clipboard.h"
#include "platform/gtk/waiting_reads.h"
#include "support/desktop_test_support.h"
#include "support/session_program.h"
#include "support/test_images.h"
// Xlib last: it names macros after common words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status

namespace vyn::testing {
namespace {

using Text = Outcome<std::optional<std::string>>;

// An X11 program that takes the clipboard and answers each type as told,
// while the loop turns.
class ScriptedOwner {
 public:
  // Answer writes the bytes into the requestor's property and Refuse sends a notification without
  // a property. Silent sends no notification at all, so the requestor is left waiting until
  // something else ends its read.
  enum class Reply { Answer, Refuse, Silent };
  struct Offer {
    std::string target;
    std::string bytes;
    Reply reply = Reply::Answer;
    // Follows the target unless given: {"TEXT", bytes, Reply::Answer, "STRING"} is asked for as
    // TEXT but answered with the type STRING, as an owner may do for TEXT.
    std::string type = target;  // the answer's type
  };

  // Answers larger than `piece` bytes are sent in pieces of that size. On
  // the display named `display` (by default the test's X server).
  explicit ScriptedOwner(std::vector<Offer> offers, size_t piece = 0,
                         const std::string& display = "")
      : offers_(std::move(offers)), piece_(piece) {
    // A null name makes Xlib take the display from the environment. When it cannot be opened,
    // owning() stays false, and serve() and exit() do nothing with the null display.
    display_ = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (display_ == nullptr) return;
    // Never mapped: the window is there only to own the selection and to receive the requests for
    // it.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, clipboard, window_, CurrentTime);
    // Asking for the owner is a round trip, so the server has handled the request above by the
    // time the constructor returns, and a test can check owning() at once.
    owning_ = XGetSelectionOwner(display_, clipboard) == window_;
    // The watch needs the GLib loop to turn on the test's thread. A read that blocked that thread
    // would wait for an answer that this owner could never send.
    watch_ = g_unix_fd_add(ConnectionNumber(display_), G_IO_IN, &ScriptedOwner::readable, this);
  }
  ~ScriptedOwner() { exit(); }
  ScriptedOwner(const ScriptedOwner&) = delete;
  ScriptedOwner& operator=(const ScriptedOwner&) = delete;

  bool owning() const { return owning_; }
  // Handles the events that have already arrived before it counts, so a request still in the queue
  // is included. A target nobody asked for counts 0.
  int requests(const std::string& target) {
    serve();
    return requests_[target];
  }
  // The program exits, answering nothing more.
  void exit() {
    // The source goes before the connection, as closing the display also closes the descriptor it
    // watches. Clearing both fields lets the destructor call this again after a test did. With the
    // connection the server drops the window, and so the ownership of the clipboard.
    if (watch_ != 0) g_source_remove(watch_);
    watch_ = 0;
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
  }

 private:
  // One answer under way in pieces, found again by its requestor and property when that property
  // is deleted.
  struct Sending {
    Window requestor;
    Atom property;
    Atom type;
    std::string rest;
    bool ended = false;  // the empty piece that ends it was sent
  };

  static gboolean readable(gint, GIOCondition, gpointer self) {
    static_cast<ScriptedOwner*>(self)->serve();
    return G_SOURCE_CONTINUE;
  }

  Atom atom(const std::string& name) { return XInternAtom(display_, name.c_str(), False); }

  void serve() {
    if (display_ == nullptr) return;
    // One wake-up can stand for several events, and Xlib may already have moved some from the
    // socket to its own queue while it waited for a reply. Stopping after one event could leave
    // those unseen until the next input.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionRequest) request(event.xselectionrequest);
      // Only deletions count: this program's own writes to the property are reported here too, as
      // new values, and taking those for a deletion would send a piece before the last one was
      // read.
      if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
        next_piece(event.xproperty);
      }
    }
    XFlush(display_);
  }

  void request(const XSelectionRequestEvent& request) {
    char* name = XGetAtomName(display_, request.target);
    const std::string target = name != nullptr ? name : "";
    if (name != nullptr) XFree(name);
    // Counted before the reply is chosen, so refused and silent requests count as well. The tests
    // rely on this to know that a silent owner has been asked.
    ++requests_[target];
    bool given = false;
    if (target == "TARGETS") {
      std::vector<Atom> targets = {atom("TARGETS")};
      // Offers that will be refused or left unanswered are listed too, otherwise a reader that
      // goes by this list would never ask for them.
      for (const Offer& offer : offers_) targets.push_back(atom(offer.target));
      // Xlib takes items of format 32 as an array of long, even where a long has 64 bits. Atom has
      // that size, so the vector can be passed as it is; an array of 32-bit integers would be read
      // wrongly.
      XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()),
                      static_cast<int>(targets.size()));
      given = true;
    }
    // A target that is not offered matches nothing here and leaves `given` false, which makes the
    // answer below a refusal. TARGETS also passes through unmatched, with `given` already true.
    for (const Offer& offer : offers_) {
      if (offer.target != target) continue;
      // Returns instead of leaving the loop, as the code after it would send the notification.
      if (offer.reply == Reply::Silent) return;
      if (offer.reply == Reply::Refuse) break;
      given = true;
      // With pieces of 65536, an answer of 300000 bytes is announced first, while one of 65536 or
      // less goes whole. The requestor's property changes are selected before the announcement is
      // written, so its deletion cannot be missed.
      if (piece_ > 0 && offer.bytes.size() > piece_) {
        // The first piece goes once the requestor deleted the announcement.
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        // The announcement carries the full size as one item of format 32, hence the long. A
        // reader can turn down a large answer from this number before a single piece is sent.
        const long size = static_cast<long>(offer.bytes.size());
        XChangeProperty(display_, request.requestor, request.property, atom("INCR"), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
        // Keeps a copy of the bytes and sends none yet: next_piece() does that, one piece for each
        // deletion.
        sending_.push_back({request.requestor, request.property, atom(offer.type), offer.bytes});
      } else {
        XChangeProperty(display_, request.requestor, request.property, atom(offer.type), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(offer.bytes.data()),
                        static_cast<int>(offer.bytes.size()));
      }
      break;
    }
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    // A property of 0 (None) is how a selection owner refuses a request.
    answer.xselection.property = given ? request.property : 0;
    answer.xselection.time = request.time;
    XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
  }

  // Each deletion by the reader asks for one more piece. For 300000 bytes in pieces of 65536, four
  // full pieces go out, then one of 37856, then an empty one. Deleting the empty one removes the
  // entry.
  void next_piece(const XPropertyEvent& deleted) {
    for (auto sending = sending_.begin(); sending != sending_.end(); ++sending) {
      if (sending->requestor != deleted.window || sending->property != deleted.atom) continue;
      // A finished entry must go: left in place, it would catch the deletions of a later transfer
      // through the same window and property. The iterator is invalid after erase(), hence the
      // immediate return.
      if (sending->ended) {
        sending_.erase(sending);
        return;
      }
      const std::string piece = sending->rest.substr(0, piece_);
      sending->rest.erase(0, piece.size());
      // Once `rest` is used up, the piece is empty. Writing it still notifies the reader, who
      // takes the empty property for the end of the answer.
      sending->ended = piece.empty();
      XChangeProperty(display_, sending->requestor, sending->property, sending->type, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(piece.data()),
                      static_cast<int>(piece.size()));
      return;
    }
  }

  std::vector<Offer> offers_;
  // 0 sends every answer whole, whatever its size.
  size_t piece_ = 0;
  Display* display_ = nullptr;
  Window window_ = 0;
  bool owning_ = false;
  guint watch_ = 0;
  std::map<std::string, int> requests_;
  std::vector<Sending> sending_;
};

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(clipboard, nullptr);
    // The handler runs on the event-loop thread, which is also the test's own, so plain integers
    // do for the counters.
    clipboard->set_change_handler([this](gtk::X11Clipboard::Change change) {
      (change == gtk::X11Clipboard::Change::NewOwner ? new_owners : owners_gone)++;
    });
  }
  void TearDown() override {
    // The handler refers to this fixture, so it is taken out before the members are destroyed. The
    // check is needed because TearDown() also runs when the assertion in SetUp() failed.
    if (clipboard) clipboard->set_change_handler(nullptr);
  }
  // read_text() blocks its caller until the owner has answered, and the owner answers from this
  // thread's loop, so the read has to run on another thread.
  Text read() {
    return off_main_thread([&] { return clipboard->read_text(); });
  }

  gtk::MainThread main;
  // Declared after `main`, which it keeps a reference to, so that it is destroyed first.
  std::unique_ptr<gtk::X11Clipboard> clipboard = gtk::X11Clipboard::connect(main, nullptr);
  int new_owners = 0;
  int owners_gone = 0;
};

TEST_F(X11ClipboardTest, ReadsTheTextHoweverTheOwnerSendsIt) {
  using Reply = ScriptedOwner::Reply;
  const std::string large(300000, 'x');
  const std::string too_large((1 << 20) + 1, 'x');
  // An expected std::nullopt means a read that succeeded and found no text to give. Failed reads
  // are checked separately, after the table.
  const struct {
    const char* name;
    std::vector<ScriptedOwner::Offer> offers;
    size_t piece;
    Text expected;
  } cases[] = {
      {"UTF-8", {{"UTF8_STRING", "héllo 🎯\nsecond line"}}, 0, "héllo 🎯\nsecond line"},
      {"UTF-8 named as a MIME type", {{"text/plain;charset=utf-8", "héllo"}}, 0, "héllo"},
      {"UTF-8 before Latin-1", {{"STRING", "h\xe9llo"}, {"UTF8_STRING", "héllo"}}, 0, "héllo"},
      {"Latin-1 only", {{"STRING", "h\xe9llo"}}, 0, "héllo"},
      {"TEXT answered in Latin-1", {{"TEXT", "h\xe9llo", Reply::Answer, "STRING"}}, 0, "héllo"},
      {"compound text", {{"COMPOUND_TEXT", "h\xe9llo"}}, 0, "héllo"},
      {"empty", {{"UTF8_STRING", ""}}, 0, ""},
      {"in pieces", {{"UTF8_STRING", large}}, 65536, large},
      {"in pieces, one of them short", {{"UTF8_STRING", large}}, 299999, large},
      {"no text types", {{"image/png", "\x89PNG"}}, 0, std::nullopt},
      {"the text refused", {{"UTF8_STRING", "", Reply::Refuse}}, 0, std::nullopt},
      {"a password manager's secret",
       {{"UTF8_STRING", "hunter2"}, {std::string(gtk::kPasswordManagerHint), "secret\n"}},
       0,
       std::nullopt},
      {"a password manager's open text",
       {{"UTF8_STRING", "hunter2"}, {std::string(gtk::kPasswordManagerHint), "public"}},
       0,
       "hunter2"},
  };
  for (const auto& test : cases) {
    ScriptedOwner owner(test.offers, test.piece);
    ASSERT_TRUE(owner.owning()) << test.name;
    EXPECT_EQ(read(), test.expected) << test.name;
    // Of these rows, only the secret has two offers and no expected text. No request for
    // UTF8_STRING shows that the hint was read first and the text left alone, not fetched and then
    // dropped.
    if (test.expected == Text(std::nullopt) && test.offers.size() == 2) {
      EXPECT_EQ(owner.requests("UTF8_STRING"), 0) << test.name << ": the secret was asked for";
    }
  }
  // The text is one byte above 1 MiB. Sent whole and in pieces, it takes both ways through the
  // reader, and each must end in a failure, not in a shortened text.
  for (const size_t piece : {size_t{0}, size_t{65536}}) {
    ScriptedOwner owner({{"UTF8_STRING", too_large}}, piece);
    const Text answer = read();
    EXPECT_FALSE(answer.has_value()) << "more than the history keeps, in pieces of " << piece;
  }
}

TEST_F(X11ClipboardTest, ReadsTheImageAndWhatCameWithIt) {
  using Reply = ScriptedOwner::Reply;
  const std::string png = solid_png(40, 30, 0x3366CC);
  const std::string jpeg = solid_image(ImageFormat::Jpeg, 40, 30, 0x3366CC);
  // Any bytes: the clipboard hands over what the owner sent, unjudged.
  std::string large(300000, '\0');
  // As 7 is odd, the low byte runs through all 256 values before it repeats, zero included. A
  // reader that treated the bytes as a C string would stop at the first one.
  for (size_t at = 0; at < large.size(); ++at) large[at] = static_cast<char>(at * 7);
  const std::string html = R"(<img src="https://example.org/a.png" alt="A harbour">)";
  const std::string hint(gtk::kPasswordManagerHint);
  const struct {
    const char* name;
    std::vector<ScriptedOwner::Offer> offers;
    size_t piece;
    std::optional<std::string> image;  // its type and bytes
    std::string image_bytes;
    std::optional<std::string> text;
    std::optional<std::string> html;
  } cases[] = {
      {"a PNG", {{"image/png", png}}, 0, "image/png", png, std::nullopt, std::nullopt},
      {"in pieces", {{"image/png", large}}, 65536, "image/png", large, std::nullopt, std::nullopt},
      {"the lossless type before JPEG",
       {{"image/jpeg", jpeg}, {"image/png", png}},
       0,
       "image/png",
       png,
       std::nullopt,
       std::nullopt},
      {"JPEG alone", {{"image/jpeg", jpeg}}, 0, "image/jpeg", jpeg, std::nullopt, std::nullopt},
      {"HTML beside it",
       {{"image/png", png}, {"text/html", html}},
       0,
       "image/png",
       png,
       std::nullopt,
       html},
      {"text and HTML beside it: the text",
       {{"image/png", png}, {"UTF8_STRING", "A harbour"}, {"text/html", html}},
       0,
       "image/png",
       png,
       "A harbour",
       std::nullopt},
      {"text alone", {{"UTF8_STRING", "words"}}, 0, std::nullopt, "", "words", std::nullopt},
      {"SVG, never read",
       {{"image/svg+xml", "<svg/>"}},
       0,
       std::nullopt,
       "",
       std::nullopt,
       std::nullopt},
      {"the image refused",
       {{"image/png", "", Reply::Refuse}, {"UTF8_STRING", "words"}},
       0,
       std::nullopt,
       "",
       "words",
       std::nullopt},
      {"a password manager's secret",
       {{"image/png", png}, {hint, "secret"}},
       0,
       std::nullopt,
       "",
       std::nullopt,
       std::nullopt},
  };
  for (const auto& test : cases) {
    ScriptedOwner owner(test.offers, test.piece);
    ASSERT_TRUE(owner.owning()) << test.name;
    const Outcome<ClipboardContent> content = off_main_thread([&] { return clipboard->read(); });
    ASSERT_TRUE(content.has_value()) << test.name << ": " << content.error();
    EXPECT_EQ(content->image.has_value(), test.image.has_value()) << test.name;
    // The expectation above does not end the test when it fails, so both sides are checked before
    // they are dereferenced.
    if (content->image && test.image) {
      EXPECT_EQ(content->image->offered_as, *test.image) << test.name;
      EXPECT_EQ(content->image->bytes, test.image_bytes) << test.name;
      EXPECT_EQ(content->image->size, test.image_bytes.size()) << test.name;
    }
    EXPECT_EQ(content->text, test.text) << test.name;
    EXPECT_EQ(content->html, test.html) << test.name;
    // Covers the row that offers HTML beside a text as well: there the HTML must not even be asked
    // for.
    if (!test.html) {
      EXPECT_EQ(owner.requests("text/html"), 0) << test.name;
    }
  }
  // Asked for only where the image counts.
  {
    ScriptedOwner owner({{"image/png", png}, {"UTF8_STRING", "words"}});
    EXPECT_EQ(read(), Text("words"));
    EXPECT_EQ(owner.requests("image/png"), 0);
  }
  // Larger than the history takes: known by its size, not sent for.
  const std::string too_large(SystemClipboard::kMaxOfferedImageBytes + 1, 'x');
  // In pieces, the size is known from the announcement before any bytes arrive. The read succeeds
  // and still reports an image, which tells one that is too large from no image at all.
  ScriptedOwner owner({{"image/png", too_large}}, 65536);
  const Outcome<ClipboardContent> content = off_main_thread([&] { return clipboard->read(); });
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(content->image.has_value());
  EXPECT_TRUE(content->image->bytes.empty());
  EXPECT_GT(content->image->size, SystemClipboard::kMaxOfferedImageBytes);
}

TEST_F(X11ClipboardTest, ReportsEachNewOwnerAndItsGoing) {
  ScriptedOwner owner({{"UTF8_STRING", "owned", ScriptedOwner::Reply::Answer}});
  ASSERT_TRUE(owner.owning());
  EXPECT_TRUE(pump_until([&] { return new_owners == 1; }));
  owner.exit();
  EXPECT_TRUE(pump_until([&] { return owners_gone == 1; }));
  // The owner's going must be reported as that alone, not as another new owner.
  EXPECT_EQ(new_owners, 1);
}

TEST_F(X11ClipboardTest, AReadWaitingOnASilentOwnerEndsWhenItsOwnerIsGone) {
  ScriptedOwner owner({{"UTF8_STRING", "never sent", ScriptedOwner::Reply::Silent}});
  ASSERT_TRUE(owner.owning());
  std::optional<Text> answer;
  // Set after `answer` is filled, so the loop can watch it while the reader thread is still
  // running.
  std::atomic<bool> answered = false;
  std::thread reader([&] {
    answer.emplace(clipboard->read_text());
    answered = true;
  });
  // The owner may exit only once the request has reached it. Without this wait the read could find
  // the clipboard without an owner and end for that reason, leaving the waiting case untested.
  const bool asked = pump_until([&] { return owner.requests("UTF8_STRING") > 0; });
  owner.exit();
  // What the desktop clipboard does at the report of the owner's going.
  const bool reported = pump_until([&] { return owners_gone > 0; });
  // Called after the report, since it ends only the reads whose owner is known to have gone.
  clipboard->end_reads();
  // Well within the read's own limit.
  const bool ended = pump_until([&] { return answered.load(); }, 2);
  // The read is finished with the help of this loop, so joining while the loop stands still could
  // hang. A late answer is waited for here, and the test fails afterwards.
  if (!ended) pump_until([&] { return answered.load(); });
  reader.join();
  // Asserted only after the join: returning early with a thread still joinable would end the whole
  // test program.
  ASSERT_TRUE(asked && reported && ended);
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error(), gtk::kOwnerWentAway);
}

TEST_F(X11ClipboardTest, WhatItCopiesOtherProgramsPaste) {
  // The empty text is included because copying it still takes the clipboard and must be served as
  // an empty answer.
  for (const std::string text : {"plain", "héllo 🎯\nsecond line", ""}) {
    const int before = new_owners;
    ASSERT_TRUE(off_main_thread([&] { return clipboard->write_text(text); }).has_value());
    // Taking the clipboard itself is reported like any other new owner. The count is compared with
    // the one before, as every round adds to it.
    EXPECT_TRUE(pump_until([&] { return new_owners > before; })) << text;
    SessionProgram paste({"xclip", "-selection", "clipboard", "-o"});
    EXPECT_EQ(paste.finish(), std::optional<std::string>(text)) << text;
    // The clipboard reads its own text back through the X server, being requestor and owner at
    // once.
    EXPECT_EQ(read(), Text(text));
  }
  // Older programs ask for Latin-1, where the text can be written so.
  ASSERT_TRUE(off_main_thread([&] { return clipboard->write_text("héllo"); }).has_value());
  SessionProgram latin1({"xclip", "-selection", "clipboard", "-o", "-target", "STRING"});
  // In Latin-1 the é is the single byte 0xE9, where UTF-8 takes two, so this shows that the text
  // was converted and not just relabelled.
  EXPECT_EQ(latin1.finish(), std::optional<std::string>("h\xe9llo"));
  SessionProgram types({"xclip", "-selection", "clipboard", "-o", "-target", "TARGETS"});
  const std::string offered = types.finish().value_or("");
  for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT", "STRING"}) {
    EXPECT_NE(offered.find(type), std::string::npos) << type << " in " << offered;
  }
  // Until another program takes the clipboard.
  ScriptedOwner other({{"UTF8_STRING", "taken", ScriptedOwner::Reply::Answer}});
  ASSERT_TRUE(other.owning());
  EXPECT_EQ(read(), Text("taken"));
}

TEST_F(X11ClipboardTest, AnImageItCopiesOtherProgramsPasteAsPng) {
  const std::string png = solid_png(64, 48, 0xCC6633);
  const int before = new_owners;
  ASSERT_TRUE(off_main_thread([&] { return clipboard->write_image(png); }).has_value());
  EXPECT_TRUE(pump_until([&] { return new_owners > before; }));
  SessionProgram paste({"xclip", "-selection", "clipboard", "-o", "-target", "image/png"});
  EXPECT_EQ(paste.finish(), std::optional<std::string>(png));
  SessionProgram types({"xclip", "-selection", "clipboard", "-o", "-target", "TARGETS"});
  const std::string offered = types.finish().value_or("");
  EXPECT_NE(offered.find("image/png"), std::string::npos) << offered;
  // The offered types follow what was copied last: an image brings no text types with it.
  EXPECT_EQ(offered.find("UTF8_STRING"), std::string::npos) << offered;
  const Outcome<ClipboardContent> content = off_main_thread([&] { return clipboard->read(); });
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(content->image.has_value());
  EXPECT_EQ(content->image->bytes, png);
  EXPECT_EQ(content->text, std::nullopt);
  // A text copied next is served instead.
  ASSERT_TRUE(off_main_thread([&] { return clipboard->write_text("after"); }).has_value());
  SessionProgram text({"xclip", "-selection", "clipboard", "-o"});
  EXPECT_EQ(text.finish(), std::optional<std::string>("after"));
  SessionProgram image({"xclip", "-selection", "clipboard", "-o", "-target", "image/png"});
  // Passes both when the paste fails and when it gives other bytes; only the old image would be
  // wrong.
  EXPECT_NE(image.finish(), std::optional<std::string>(png));
}

TEST_F(X11ClipboardTest, ASecretCountsOnlyWhileAnX11WindowHasTheFocus) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  // Writes the active window on the root window, as a window manager would. The parameter is an
  // unsigned long because Xlib reads items of format 32 as longs.
  auto focus = [&](unsigned long window) {
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    // Waits until the server has handled the change. The clipboard looks the property up on
    // another connection, which could otherwise still see the old value.
    XSync(display, False);
  };
  const Window focused =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const std::string hint(gtk::kPasswordManagerHint);
  auto secret_while_focused = [&] {
    return off_main_thread([&] { return clipboard->secret_while_focused(); });
  };
  {
    ScriptedOwner secret({{"UTF8_STRING", "hunter2"}, {hint, "secret"}});
    focus(focused);
    EXPECT_EQ(secret_while_focused(), Outcome<bool>(true));
    focus(0);  // a Wayland window has it
    EXPECT_EQ(secret_while_focused(), Outcome<bool>(false));
    // The hint alone decides, so the secret is not fetched in either state of the focus.
    EXPECT_EQ(secret.requests("UTF8_STRING"), 0);
  }
  ScriptedOwner open({{"UTF8_STRING", "hunter2"}, {hint, "public"}});
  focus(focused);
  EXPECT_EQ(secret_while_focused(), Outcome<bool>(false));
  // A property of the root window outlives the connection that wrote it, and would leave a stale
  // focus for later users of the same display.
  XDeleteProperty(display, DefaultRootWindow(display), active);
  XCloseDisplay(display);
}

TEST_F(X11ClipboardTest, TheDisplayGoingAwayEndsItsReadsAndLeavesTheProgramRunning) {
  // An X server of its own, as XWayland is when the compositor stops or
  // restarts it.
  auto [server, number] =
      spawn_with_line({"Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset"});
  // Checked before anything can call kill(), for which 0 or a negative number means a group of
  // processes and not one server.
  ASSERT_GT(server, 0);
  const std::string name = ":" + number;
  std::unique_ptr<gtk::X11Clipboard> going = gtk::X11Clipboard::connect(main, name.c_str());
  // The copy in the capture list is needed because a lambda cannot capture a structured binding by
  // itself in C++17. Waiting for the process leaves no zombie and makes sure the server has ended
  // on return.
  auto stop_server = [&, server = server] {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  };
  // Comes before the assertions, as a failing one returns from the test and would leave the server
  // running.
  if (number.empty() || going == nullptr) stop_server();
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  ASSERT_NE(going, nullptr);
  std::optional<Text> answer;
  std::atomic<bool> answered = false;
  // Declared outside the block, as the read outlives the owner it waits for and is joined only
  // after the server has stopped.
  std::thread reader;
  {
    // The owner takes the read and exits without answering, before the
    // server goes (its connection is not this clipboard's): the read still
    // waits, as nothing ends it here.
    ScriptedOwner owner({{"UTF8_STRING", "never sent", ScriptedOwner::Reply::Silent}}, 0, name);
    EXPECT_TRUE(owner.owning());
    reader = std::thread([&] {
      answer.emplace(going->read_text());
      answered = true;
    });
    // Expected, not asserted: returning here would leave the server running and destroy a thread
    // that is still joinable.
    EXPECT_TRUE(pump_until([&] { return owner.requests("UTF8_STRING") > 0; }));
  }
  pump_for(0.2);
  EXPECT_FALSE(answered.load());
  // By default Xlib ends the process when a display connection breaks, so getting past this point
  // is part of what is tested.
  stop_server();
  // Well within the read's own limit.
  const bool ended = pump_until([&] { return answered.load(); }, 2);
  if (!ended) pump_until([&] { return answered.load(); });
  reader.join();
  ASSERT_TRUE(ended);
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error(), gtk::kX11ConnectionLost);
  // Reading and copying fail from now on, as values.
  EXPECT_EQ(off_main_thread([&] { return going->read_text(); }),
            Text(failure(gtk::kX11ConnectionLost)));
  EXPECT_EQ(off_main_thread([&] { return going->write_text("after"); }),
            Status(failure(gtk::kX11ConnectionLost)));
  // Unlike reading and copying, this answers with a plain false once the connection is gone, not
  // with a failure.
  EXPECT_EQ(off_main_thread([&] { return going->secret_while_focused(); }), Outcome<bool>(false));
  // Destroying a clipboard whose connection is already lost must work too, and must leave the
  // fixture's own connection alone.
  going.reset();
  // The test's own display is still read.
  ScriptedOwner other({{"UTF8_STRING", "still here", ScriptedOwner::Reply::Answer}});
  EXPECT_EQ(read(), Text("still here"));
}

}  // namespace
}  // namespace vyn::testing
