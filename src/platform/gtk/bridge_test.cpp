// The bridge as the interface sees it: window.__VYN__ in each page.
#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

using BridgeTest = DesktopFixture;

// Runs as a function body in the page, so each view gets its own window.seen holding [name,
// payload] pairs in arrival order. Returning true lets the caller confirm that it ran.
constexpr const char* kCollectEvents = R"(
  window.seen = [];
  window.__VYN__.onEvent((name, payload) => window.seen.push([name, payload]));
  return true;)";

// Call this before causing the events under test: the bridge keeps no backlog, so a listener added
// later misses them.
void collect_events_everywhere(gtk::WebWindows& windows) {
  for (const WindowDefinition& definition : window_definitions()) {
    ASSERT_EQ(run_in_page(windows.web_view(definition.label), kCollectEvents), Json(true));
  }
}

// Covers both shapes of the envelope: "ok" with the result, which may be null or false, and
// "bridgeError" with a text.
TEST_F(BridgeTest, InvokeAnswersWithTheEnvelope) {
  struct Case {
    const char* call;
    Json expected;
  };
  // The second call leaves out its arguments, which the bridge script turns into {}. The array in
  // the fourth passes through that script unchanged and is refused on the core's side.
  const Case cases[] = {
      {"__VYN__.invoke('get_floating_window_position', {})", Json{{"ok", nullptr}}},
      {"__VYN__.invoke('is_window_maximized')", Json{{"ok", false}}},
      {"__VYN__.invoke('no_such_command', {})",
       Json{{"bridgeError", "Unknown command: no_such_command"}}},
      {"__VYN__.invoke('get_floating_window_position', [1, 2])",
       Json{{"bridgeError", "arguments must be an object"}}},
      {"__VYN__.windowOp('isMaximized')", Json{{"ok", false}}},
      {"__VYN__.windowOp('spin')", Json{{"bridgeError", "unknown window operation: spin"}}},
  };
  for (const Case& c : cases) {
    // Awaiting inside the page unwraps the promise, so the envelope itself is compared.
    EXPECT_EQ(run_in_page(view("main"), std::string("return await window.") + c.call + ";"),
              c.expected)
        << c.call;
  }
}

TEST_F(BridgeTest, CoreEventsReachEveryViewInEmissionOrder) {
  collect_events_everywhere(windows());
  // Emits from a thread other than the main one, as core work may, so delivery has to cross over
  // to the views without losing the order.
  off_main([&] {
    for (int i = 0; i < 20; ++i) platform().events.emit("test:count", Json{{"n", i}});
    return true;
  });
  Json expected = Json::array();
  for (int i = 0; i < 20; ++i) expected.push_back(Json::array({"test:count", Json{{"n", i}}}));
  for (const WindowDefinition& definition : window_definitions()) {
    Json seen;
    // Delivery is asynchronous, so the loop is pumped until 20 entries have arrived. The wait
    // checks only the count; the comparison after it checks the order, from n = 0 to n = 19.
    EXPECT_TRUE(pump_until([&] {
      seen = run_in_page(view(definition.label), "return window.seen;");
      return seen.size() == 20;
    })) << definition.label
        << ": " << seen.dump();
    EXPECT_EQ(seen, expected) << definition.label;
  }
}

// The page copies window.seen as soon as its await returns. Had the reply overtaken the event,
// that copy would be empty.
TEST_F(BridgeTest, ACommandsReplyComesAfterItsEvents) {
  collect_events_everywhere(windows());
  // Opening the quick note window announces it to every window.
  const Json answer = run_in_page(view("main"), R"(
    const reply = await window.__VYN__.invoke('open_quick_note_window', {});
    return { reply, seen: window.seen.map((entry) => entry[0]) };)");
  EXPECT_EQ(answer["reply"], (Json{{"ok", nullptr}}));
  EXPECT_EQ(answer["seen"], Json::array({"quick_note:opened"}));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(windows().gtk_window("quick_note"))));
  // The reply to main says nothing about when other views get the event, so this one is polled.
  EXPECT_TRUE(pump_until([&] {
    return run_in_page(view("clipboard_panel"), "return window.seen.length;") == Json(1);
  }));
}

TEST_F(BridgeTest, AnEventEmittedByOnePageReachesAllOfThem) {
  collect_events_everywhere(windows());
  // The bridge's emit returns nothing to wait on, hence the polling below. The sending page is
  // checked as well, since it hears its own event through the core.
  run_in_page(view("quick_note"), "window.__VYN__.emit('app:theme_changed', {theme: 'dark'});");
  for (const WindowDefinition& definition : window_definitions()) {
    EXPECT_TRUE(pump_until([&] {
      return run_in_page(view(definition.label), "return window.seen;") ==
             Json::array({Json::array({"app:theme_changed", Json{{"theme", "dark"}}})});
    })) << definition.label;
  }
}

// The first assignment meets a read-only property and the second a frozen object. Either may throw
// or be ignored depending on strict mode, so both are wrapped and only the final state counts.
TEST_F(BridgeTest, TheBridgeCannotBeReplacedByThePage) {
  const Json answer = run_in_page(view("main"), R"(
    try { window.__VYN__ = null; } catch (error) {}
    try { window.__VYN__.label = 'main2'; } catch (error) {}
    return window.__VYN__ !== null && window.__VYN__.label === 'main';)");
  EXPECT_EQ(answer, Json(true));
}

// Of the five addresses assigned directly, just the https and mailto ones are handed on; file, ftp
// and the other vyn host are dropped. The window.open address is not handed on either, although it
// is a web address, while the clicked link is. That leaves three entries in opened, in order.
TEST_F(BridgeTest, NavigationAwayFromTheInterfaceIsRefused) {
  // Script run by the test counts as the user's own gesture, like a click.
  for (const char* target : {"https://example.com/", "file:///etc/passwd", "ftp://example.com/x",
                             "mailto:someone@example.com", "vyn://other/index.html"}) {
    run_in_page(view("main"), std::string("window.location.href = '") + target + "'; return true;");
  }
  // A pop-up never becomes a view of its own.
  run_in_page(view("main"), "window.open('http://example.com/other'); return true;");
  // A link the page follows in a new window (how a note's link is opened)
  // goes to the default application.
  run_in_page(view("main"), R"(
    const link = document.createElement('a');
    link.href = 'https://example.com/from-a-note';
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.click();
    return true;)");
  // A refused navigation gives no signal to wait for, so the loop runs for a fixed half second to
  // let any wrong one show itself.
  pump_for(0.5);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view("main"))), gtk::kEntryUri);
  // Still the interface, still with its bridge.
  EXPECT_EQ(run_in_page(view("main"), "return await window.__VYN__.windowOp('isMaximized');"),
            (Json{{"ok", false}}));
  // Only web and mail addresses go to the user's default application.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/", "mailto:someone@example.com",
                                              "https://example.com/from-a-note"}));
}

// Tries three ways to run script: inline text, a file from the page's own origin, and eval. The
// await also gives the inline script time to run before its flag is read.
TEST_F(BridgeTest, ThePolicyBlocksScriptThePageDidNotShip) {
  const Json answer = run_in_page(view("main"), R"(
    const script = document.createElement('script');
    script.textContent = 'window.injected = true;';
    document.body.appendChild(script);
    const module = document.createElement('script');
    module.src = '/app.js';
    const loaded = new Promise((resolve) => { module.onload = () => resolve(true); module.onerror = () => resolve(false); });
    document.body.appendChild(module);
    const ownScriptLoaded = await loaded;
    let evalRan = false;
    try { eval('1'); evalRan = true; } catch (error) {}
    return { injected: window.injected === true, ownScriptLoaded, evalRan };)");
  EXPECT_EQ(answer["injected"], Json(false));
  // The control case: without it, a policy that blocked every script would pass this test too.
  EXPECT_EQ(answer["ownScriptLoaded"], Json(true));
  // A blocked eval throws before the flag is set, so evalRan stays false.
  EXPECT_EQ(answer["evalRan"], Json(false));
}

// Three different views take part: main writes, quick_note reads in the same session, and
// clipboard_panel reads after the restart.
TEST_F(BridgeTest, LocalStorageIsSharedAndSurvivesARestart) {
  run_in_page(view("main"), "localStorage.setItem('vyn_theme_preference', 'dark'); return true;");
  EXPECT_EQ(run_in_page(view("quick_note"), "return localStorage.getItem('vyn_theme_preference');"),
            Json("dark"));
  // The first session is destroyed before the next one starts, so the value read below cannot come
  // from a view that is still alive.
  session.reset();
  start_session();
  EXPECT_EQ(
      run_in_page(view("clipboard_panel"), "return localStorage.getItem('vyn_theme_preference');"),
      Json("dark"));
}

}  // namespace
}  // namespace vyn::testing
