// The desktop clipboard against a real X server, and the history's watcher
// reading it.
#include "platform/gtk/desktop_clipboard.h"

#include <atomic>

#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

TEST(DesktopClipboardTest, TextWrittenIsReadBack) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  for (const std::string text : {"plain", "héllo 🎯\nsecond line", ""}) {
    EXPECT_TRUE(off_main_thread([&] { return clipboard.write_text(text); }).has_value());
    const auto read = off_main_thread([&] { return clipboard.read_text(); });
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, std::optional<std::string>(text));
  }
}

TEST(DesktopClipboardTest, PasswordManagerSecretsReadAsNoText) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  {
    PasswordManagerOffer secret("hunter2", "secret");
    EXPECT_EQ(off_main_thread([&] { return clipboard.read_text(); }),
              (Outcome<std::optional<std::string>>(std::nullopt)));
    EXPECT_EQ(secret.text_requests(), 0);
  }
  PasswordManagerOffer open("hunter2", "public");
  EXPECT_EQ(off_main_thread([&] { return clipboard.read_text(); }),
            (Outcome<std::optional<std::string>>(std::string("hunter2"))));
}

// On X11 every new owner is reported, so the watcher reads only when told.
TEST(DesktopClipboardTest, EachNewOwnerIsReportedToTheChangeHandler) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  ASSERT_TRUE(clipboard.reports_changes());
  std::atomic<int> reports = 0;
  clipboard.set_change_handler([&] { ++reports; });
  settle();
  reports = 0;

  PasswordManagerOffer first("first", "public");
  settle();
  EXPECT_GE(reports.load(), 1);
  EXPECT_EQ(off_main_thread([&] { return clipboard.read_text(); }),
            (Outcome<std::optional<std::string>>(std::string("first"))));
  // Reading asks the owner and reports nothing itself.
  const int after_first = reports.load();
  settle();
  EXPECT_EQ(reports.load(), after_first);
  EXPECT_EQ(first.text_requests(), 1);

  // This program's own copies are reported at once.
  EXPECT_TRUE(off_main_thread([&] { return clipboard.write_text("written"); }).has_value());
  EXPECT_GT(reports.load(), after_first);

  clipboard.set_change_handler(nullptr);
  const int before_second = reports.load();
  PasswordManagerOffer second("second", "public");
  settle();
  EXPECT_EQ(reports.load(), before_second);
}

// Nothing of the clipboard is kept between reads: each read asks the owner.
TEST(DesktopClipboardTest, EveryReadAsksTheOwner) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  using Text = Outcome<std::optional<std::string>>;
  auto read = [&] { return off_main_thread([&] { return clipboard.read_text(); }); };
  PasswordManagerOffer offer("asked each time", "public");
  settle();
  EXPECT_EQ(read(), Text(std::string("asked each time")));
  EXPECT_EQ(read(), Text(std::string("asked each time")));
  EXPECT_EQ(offer.text_requests(), 2);
}

TEST(DesktopClipboardTest, AClosedLoopReleasesTheReader) {
  gtk::MainThread main;
  gtk::DesktopClipboard clipboard(main);
  main.close();
  // From another thread, as the watcher reads; nothing turns the loop.
  Outcome<std::optional<std::string>> read;
  std::thread([&] { read = clipboard.read_text(); }).join();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), gtk::kShuttingDown);
}

// The watcher's loop on the real desktop clipboard, started with history off
// in "settings.json": the clipboard's owner is asked nothing until history
// comes back on, and what it offered during the pause is not recorded.
class PausedClipboardWatchTest : public DesktopFixture {
 protected:
  void SetUp() override {
    const auto folder = home.path() / "data" / "com.vyn.productivity";
    std::filesystem::create_directories(folder);
    write_file(folder / "settings.json", R"({"history": false, "sensitiveContent": true})");
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }

  Json command(const std::string& name, const Json& args = Json::object()) {
    return off_main(
        [&] { return session->application()->dispatcher().dispatch(name, args).value.tree(); });
  }
};

TEST_F(PausedClipboardWatchTest, TheOwnerIsAskedNothingUntilHistoryComesBack) {
  PasswordManagerOffer paused("copied while paused", "public");
  ASSERT_TRUE(paused.owning());
  pump_for(1.2);  // more than two of the loop's intervals
  EXPECT_EQ(paused.text_requests(), 0);
  EXPECT_EQ(paused.hint_requests(), 0);

  command("update_settings", {{"input", {{"history", true}}}});
  ASSERT_TRUE(pump_until([&] { return paused.text_requests() > 0; }));
  pump_for(0.6);
  EXPECT_EQ(command("get_clipboard_history"), Json::array());

  PasswordManagerOffer after("copied after", "public");
  ASSERT_TRUE(pump_until([&] { return command("get_clipboard_history").size() == 1; }));
  EXPECT_EQ(command("get_clipboard_history")[0]["content"], "copied after");
}

// The watcher's loop on the real desktop clipboard with history on. Between
// owner reports it reads only every few minutes; a window of the program
// gaining the focus makes it read at once, so a text changed in place is in
// the history the user opens.
class ClipboardWatchTest : public PausedClipboardWatchTest {
 protected:
  void SetUp() override {
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }
  std::string newest() {
    const Json history = command("get_clipboard_history");
    return history.empty() ? std::string() : history[0]["content"].get<std::string>();
  }
};

TEST_F(ClipboardWatchTest, ATextChangedInPlaceIsReadWhenAWindowGainsTheFocus) {
  PasswordManagerOffer offer("first", "public");
  ASSERT_TRUE(offer.owning());
  ASSERT_TRUE(pump_until([&] { return newest() == "first"; }));
  pump_for(0.5);  // whatever focus the main window takes at start has come and gone

  offer.change_text_in_place("changed in place");
  pump_for(1.0);
  EXPECT_EQ(newest(), "first") << "read without an owner report or a focused window";

  WindowShell& shell = platform().windows;
  EXPECT_TRUE(off_main([&] { return shell.show("clipboard_panel"); }).has_value());
  EXPECT_TRUE(off_main([&] { return shell.focus("clipboard_panel"); }).has_value());
  EXPECT_TRUE(pump_until([&] { return newest() == "changed in place"; })) << newest();
}

}  // namespace
}  // namespace vyn::testing
