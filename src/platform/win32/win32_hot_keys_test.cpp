/*
 * Exercises the key-name lookup, the refusal of a combination already taken, and the path of a
 * real key press. Hot keys are registered with the system itself, so another program that holds
 * one of these combinations changes the outcome. HeadlessPlatform fills the service slots that a
 * test does not study. An injected press comes back as a window message, so a test has to pump the
 * loop before it looks at what the handler received.
 */
#include "platform/win32/win32_hot_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "platform/win32/top_level_windows.h"
#include "shortcuts/shortcut_handler.h"
#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

// The lookup is exact about letter case and range: "Keyv" fails on its small v and "F25" lies one
// past the last function key. A prefix with nothing behind it, such as "Digit", names no key.
TEST(Win32HotKeys, KeyNamesMapToVirtualKeys) {
  const struct {
    const char* name;
    std::optional<UINT> key;
  } cases[] = {
      {"Space", VK_SPACE}, {"KeyV", 'V'},        {"KeyA", 'A'},           {"Digit1", '1'},
      {"F1", VK_F1},       {"F24", VK_F24},      {"F25", std::nullopt},   {"Keyv", std::nullopt},
      {"", std::nullopt},  {"Fx", std::nullopt}, {"Digit", std::nullopt},
  };
  for (const auto& test : cases) EXPECT_EQ(virtual_key_of(test.name), test.key) << test.name;
}

Shortcut control_shift(const char* key) {
  Shortcut shortcut;
  shortcut.control = true;
  shortcut.shift = true;
  shortcut.key = key;
  return shortcut;
}

// The holder stays in scope for the whole test, so both of its combinations are still taken when
// the second instance and then start-up ask for them.
TEST(Win32HotKeys, ACombinationHeldElsewhereIsRefusedAndStartUpWarnsAndGoesOn) {
  Loop first;
  Win32HotKeys holder(*first.window, first.main);
  ASSERT_TRUE(holder.register_shortcut(control_shift("Space")).has_value());
  ASSERT_TRUE(holder.register_shortcut(control_shift("KeyV")).has_value());

  Loop second;
  Win32HotKeys refused(*second.window, second.main);
  auto again = refused.register_shortcut(control_shift("Space"));
  ASSERT_FALSE(again.has_value());
  // Error 1409 is ERROR_HOTKEY_ALREADY_REGISTERED, which shows that the refusal came from the
  // system.
  EXPECT_NE(again.error().find("(os error 1409)"), std::string::npos) << again.error();
  // The holder never took this combination, so this refusal has a cause other than the clash set
  // up above.
  EXPECT_FALSE(refused.register_shortcut(control_shift("Enter")).has_value());

  // Start-up with these keys: both warnings, and the program goes on.
  ManualClock clock;
  HeadlessPlatform headless(clock);
  // The folder name is fixed, so it is emptied first: data left by an interrupted run would
  // otherwise take part in this start-up.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "vyn-win32-hotkeys-test";
  std::filesystem::remove_all(folder);
  headless.set_application_data_folder(folder);
  // The refused instance takes the hot-key slot, so start-up meets the same clash through its
  // normal path.
  Platform platform{headless, headless, headless, headless, refused,
                    headless, headless, clock,    headless};
  std::ostringstream errors;
  auto application = Application::start(platform, errors, BackgroundLoops::Manual);
  ASSERT_TRUE(application.has_value()) << errors.str();
  EXPECT_NE(errors.str().find("[vyn GlobalShortcut Warning] Could not register Quick Note "
                              "shortcut: "),
            std::string::npos)
      << errors.str();
  EXPECT_NE(errors.str().find("[vyn GlobalShortcut Warning] Could not register Clipboard Panel "
                              "shortcut: "),
            std::string::npos)
      << errors.str();
  // The application is destroyed before its folder is removed, because Windows can refuse to
  // delete a file that is still open.
  application->reset();
  std::filesystem::remove_all(folder);
}

// Real top-level windows are used here because the test ends by asking the system whether the
// quick note is visible.
TEST(Win32HotKeys, APressInjectedWithSendInputReachesTheShortcutHandlerOnceWithoutARelease) {
  Loop loop;
  Win32HotKeys keys(*loop.window, loop.main);
  auto made = TopLevelWindows::create(loop.main, {});
  ASSERT_TRUE(made.has_value()) << made.error();
  TopLevelWindows& windows = **made;
  ManualClock clock;
  HeadlessPlatform headless(clock);
  Platform platform{windows,  headless, headless, headless, keys,
                    headless, headless, clock,    headless};
  std::vector<std::pair<std::string, KeyState>> delivered;
  // Recording and acting happen in one handler call on the message-loop thread, so once pump_until
  // sees the new entry the window has already been shown or hidden.
  keys.set_handler([&](const Shortcut& shortcut, KeyState state) {
    delivered.emplace_back(shortcut.text_form(), state);
    shortcuts::handle(platform, shortcut, state);
  });
  const std::optional<Shortcut> quick_note = shortcuts::parse(shortcuts::kQuickNote);
  ASSERT_TRUE(quick_note.has_value());
  ASSERT_TRUE(keys.register_shortcut(*quick_note).has_value());
  HWND quick_note_window = windows.window(window_label::kQuickNote);
  // The quick note must start hidden, since the same shortcut shows it on the first press and
  // hides it on the second.
  ASSERT_FALSE(::IsWindowVisible(quick_note_window));

  auto key = [](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
  };
  // The modifiers go down first and come up last, so Space arrives while both are held.
  INPUT presses[] = {key(VK_CONTROL, false), key(VK_SHIFT, false), key(VK_SPACE, false),
                     key(VK_SPACE, true),    key(VK_SHIFT, true),  key(VK_CONTROL, true)};
  // SendInput returns how many events it inserted; fewer than six would mean that the combination
  // was never completed.
  ASSERT_EQ(::SendInput(6, presses, sizeof(INPUT)), 6u);
  ASSERT_TRUE(pump_until([&] { return !delivered.empty(); }));
  // Nothing more arrives for the release.
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  ASSERT_EQ(delivered.size(), 1u);
  // The text form names shift before control although Control went down first.
  EXPECT_EQ(delivered[0].first, "shift+control+Space");
  EXPECT_EQ(delivered[0].second, KeyState::Pressed);
  // The quick note came up, on top.
  EXPECT_TRUE(::IsWindowVisible(quick_note_window));
  EXPECT_NE(::GetWindowLongPtrW(quick_note_window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // Pressed again: it goes away.
  ASSERT_EQ(::SendInput(6, presses, sizeof(INPUT)), 6u);
  ASSERT_TRUE(pump_until([&] { return delivered.size() == 2; }));
  EXPECT_FALSE(::IsWindowVisible(quick_note_window));
}

}  // namespace
}  // namespace vyn::win32
