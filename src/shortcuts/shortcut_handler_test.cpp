/*
 * Checks the shortcut text parser on its own, then the handler through a headless application
 * whose platform records window requests. The fixture starts the application, so its tests find
 * both shortcuts registered, and simulated presses travel the same route as real ones up to the
 * window state. The startup test builds its own application instead, because a refusal must be
 * arranged before registration happens.
 */
#include "shortcuts/shortcut_handler.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

TEST(ShortcutParseTest, TextFormsOfParsedCombinations) {
  // The expected forms also fix the order of modifiers: "ctrl+alt+1" becomes "control+alt+Digit1".
  const std::pair<std::string, std::string> cases[] = {
      {"CommandOrControl+Shift+Space", "shift+control+Space"},
      {"CommandOrControl+Shift+V", "shift+control+KeyV"},
      {"ctrl+alt+1", "control+alt+Digit1"},
      {"Super+F12", "super+F12"},
      {"Shift+KeyA", "shift+KeyA"},
  };
  for (const auto& [text, form] : cases) {
    auto parsed = shortcuts::parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->text_form(), form) << text;
  }
  // The refusals cover empty tokens ("", "Shift+", "+V", "Ctrl++V"), modifiers without a key, an
  // unknown modifier and a second key.
  for (const char* bad : {"", "Shift+", "+V", "Ctrl+Shift", "Hyper+V", "Ctrl+V+W", "Ctrl++V"}) {
    EXPECT_FALSE(shortcuts::parse(bad)) << bad;
  }
}

class ShortcutTest : public ::testing::Test {
 protected:
  void press(std::string_view text, KeyState state = KeyState::Pressed) {
    // The parse result is dereferenced unchecked, so text must be a combination that parse
    // accepts.
    app.os->press_shortcut(*shortcuts::parse(text), state);
  }
  HeadlessPlatform::WindowState window(std::string_view label) { return *app.os->window(label); }
  testing::HeadlessApp app;
};

TEST_F(ShortcutTest, BothCombinationsAreRegistered) {
  const auto registered = app.os->registered_shortcuts();
  // The size is asserted, not just expected, because the next lines index both entries.
  ASSERT_EQ(registered.size(), 2u);
  EXPECT_EQ(registered[0].text_form(), "shift+control+Space");
  EXPECT_EQ(registered[1].text_form(), "shift+control+KeyV");
  EXPECT_EQ(app.errors.str(), "");
}

TEST_F(ShortcutTest, QuickNoteKeyTogglesWithoutAnnouncing) {
  press(shortcuts::kQuickNote);
  EXPECT_TRUE(window("quick_note").visible);
  EXPECT_TRUE(window("quick_note").always_on_top);
  EXPECT_TRUE(window("quick_note").focused);
  press(shortcuts::kQuickNote, KeyState::Released);  // releasing does nothing more
  EXPECT_TRUE(window("quick_note").visible);
  // The second press finds the window visible and takes the hiding branch.
  press(shortcuts::kQuickNote);
  EXPECT_FALSE(window("quick_note").visible);
  EXPECT_TRUE(app.os->events().empty());
}

TEST_F(ShortcutTest, ClipboardKeyShowsThePanelCentredOnTop) {
  // Position and on-top state are both spoiled first, so the checks below can pass only if the
  // press restores them.
  ASSERT_TRUE(app.os->set_position("clipboard_panel", {0, 0}));  // dragged away
  ASSERT_TRUE(app.os->set_always_on_top("clipboard_panel", false));
  // Drops requests made by the setup, leaving only those the press causes.
  app.os->clear_requests();
  press(shortcuts::kClipboardPanel);
  std::vector<std::string> ops;
  for (const auto& request : app.os->requests()) ops.push_back(request.op);
  // The order matters: visibility decides the branch, and centring precedes showing.
  EXPECT_EQ(ops, (std::vector<std::string>{"is_visible", "center", "show", "set_always_on_top",
                                           "focus"}));
  EXPECT_EQ(window("clipboard_panel").position, (PhysicalPosition{710, 330}));
  EXPECT_TRUE(window("clipboard_panel").always_on_top);
  press(shortcuts::kClipboardPanel);
  EXPECT_FALSE(window("clipboard_panel").visible);
}

TEST_F(ShortcutTest, HandlerMatchesOnKeyNames) {
  Platform& platform = app.os->platform();
  // A bare "V" with another modifier still opens the panel, since the handler searches the text
  // form for the letter.
  shortcuts::handle(platform, Shortcut{.alt = true, .key = "V"}, KeyState::Pressed);
  EXPECT_TRUE(window("clipboard_panel").visible);
  app.os->clear_requests();
  shortcuts::handle(platform, Shortcut{.control = true, .key = "KeyA"}, KeyState::Pressed);
  // A key that matches neither window must not even cause a visibility query.
  EXPECT_TRUE(app.os->requests().empty());
}

TEST(ShortcutStartupTest, ARefusedCombinationWarnsAndTheOtherStillWorks) {
  testing::HeadlessApp app(/*start=*/false);
  // The refusal is set while the application is not yet started, so that registration at startup
  // meets it.
  app.os->refuse_shortcut("shift+control+KeyV", "BadAccess (held by another program)");
  // A refused shortcut is only a warning; the start itself must succeed.
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.errors.str(),
            "[vyn GlobalShortcut Warning] Could not register Clipboard Panel shortcut: "
            "BadAccess (held by another program)\n");
  app.os->press_shortcut(*shortcuts::parse(shortcuts::kClipboardPanel), KeyState::Pressed);
  // The refused combination was never registered, so pressing it reaches no handler.
  EXPECT_FALSE(app.os->window("clipboard_panel")->visible);
  app.os->press_shortcut(*shortcuts::parse(shortcuts::kQuickNote), KeyState::Pressed);
  EXPECT_TRUE(app.os->window("quick_note")->visible);
}

}  // namespace
}  // namespace vyn
