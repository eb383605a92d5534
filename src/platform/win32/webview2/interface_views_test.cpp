// The views' use of WebView2, checked against in-process fakes of its
// objects: what is served, what the bridge sends and in which order, which
// navigations are refused, how zoom and browser keys are set, and how a
// failed page or browser process is recovered.
#include "platform/win32/webview2/interface_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/shared/bridge_script.h"
#include "platform/win32/webview2/webview2_fakes.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32::webview2 {
namespace {

using fakes::FakeController;
using fakes::FakeEnvironment;
using fakes::FakeWebView;
using shared::WindowOperation;

// The asset lookup, the expected bodies and the expected policy all use this one string, so a
// change to it moves both sides of those checks together. It holds one inline script and one
// script loaded by address.
constexpr std::string_view kPage = R"(<!doctype html><html><head><script>applyTheme();</script>
<script type="module" src="/assets/app.js"></script></head><body><div id="root"></div></body></html>)";

// Lookup by exact path, so the views have to reduce an address before asking: the query of
// "/assets/app.js?v=2" must be gone and "/" must have become "/index.html" for the tests below to
// get a 200. An empty result is what leads to the 404 answer.
std::optional<embedded::Asset> test_assets(std::string_view path) {
  if (path == "/index.html") return embedded::Asset{"text/html; charset=utf-8", std::string(kPage)};
  if (path == "/assets/app.js") {
    return embedded::Asset{"text/javascript; charset=utf-8", "console.log('app');"};
  }
  return std::nullopt;
}

// Drives the views on one thread, with queues in place of the main loop and the workers. A test
// usually calls start(), then show() for a window, acts on the fake page, calls drain() and looks
// at what the callbacks recorded. Nothing queued runs before drain(), which lets a test tell work
// done inside a callback from work put off until later.
class InterfaceViewsTest : public ::testing::Test {
 protected:
  // The order matters: the views go first while the fakes they use are still alive, then the
  // stored handler, then the fixture's own reference to each environment. Anything still holding a
  // fake after that shows up in the count below, including a task left in a queue, since the
  // queues are destroyed after this method.
  void TearDown() override {
    views.reset();
    environment_handler.reset();
    if (environment != nullptr) environment->release();
    for (FakeEnvironment* old : old_environments) old->release();
    // Every object this program was handed was released as often as it was held.
    EXPECT_EQ(fakes::live_fakes(), 0);
  }

  // Builds a fresh set of callbacks for each create(). They capture the fixture and read
  // `start_result` and `clock` when called, so a test may change those later. `developer_tools` is
  // copied here and has to be set beforehand.
  InterfaceViews::Options options() {
    InterfaceViews::Options options;
    options.assets = test_assets;
    options.user_data_folder = L"C:\\data\\webview";
    options.post_to_main = [this](InterfaceViews::Task task) {
      main_queue.push_back(std::move(task));
      return true;
    };
    options.run_in_background = [this](InterfaceViews::Task task) {
      background_queue.push_back(std::move(task));
      return true;
    };
    options.window_operation = [this](std::string_view label,
                                      WindowOperation operation) -> Outcome<Json> {
      // Recorded before the answer is chosen, so a refused operation is in the list too.
      operations.emplace_back(std::string(label), operation);
      if (operation == WindowOperation::kIsMaximized) return Json(false);
      // One fixed label fails to minimise, which gives the tests a window operation that ends in
      // an error.
      if (operation == WindowOperation::kMinimize && label == "floating_timer") {
        return failure("the window cannot be minimised");
      }
      return Json(nullptr);
    };
    options.open_externally = [this](const std::string& uri) { opened.push_back(uri); };
    options.report = [this](std::string_view line) { reported.emplace_back(line); };
    options.fatal = [this](const StartFailure& failure) { fatal.push_back(failure); };
    options.start_environment = [this](const std::wstring& folder, auto* handler) {
      ++environments_started;
      user_data_folder = folder;
      // The handler is kept and not invoked, so the environment stays pending until the test calls
      // complete_environment(). It is stored even when `start_result` is a failure.
      environment_handler =
          ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
      return start_result;
    };
    options.now = [this] { return clock; };
    options.developer_tools = developer_tools;
    return options;
  }

  // Brings the views up to a finished environment without a window. `developer_tools`,
  // `settings_version` and `answers_environment` have their effect during this call, so a test
  // sets them first.
  void start() {
    auto created = InterfaceViews::create(options());
    ASSERT_TRUE(created.has_value());
    views = std::move(*created);
    complete_environment();
  }

  // Finishes the environment creation that start_environment last recorded, so there must have
  // been one: the first from create(), later ones from a restart. The previous environment is set
  // aside and not released, which keeps pointers to its controllers and pages valid for checks
  // after the restart.
  void complete_environment() {
    if (environment != nullptr) old_environments.push_back(environment);
    environment = fakes::make<FakeEnvironment>();
    environment->settings_version = settings_version;
    environment->answers_environment = answers_environment;
    auto handler = std::move(environment_handler);
    ASSERT_TRUE(handler);
    (void)VYN_COM_CALL(handler, Invoke, S_OK, environment->get());
  }

  // Runs what was queued for the main thread and the workers, in order,
  // until nothing is left.
  void drain() {
    // The outer loop is needed because a task on one queue may put work on the other: a command
    // run in the background can leave its reply for the main thread. The round limit ends a test
    // whose tasks keep passing work back and forth between the queues.
    for (int round = 0; round < 1000 && (!main_queue.empty() || !background_queue.empty());
         ++round) {
      while (!background_queue.empty()) {
        // Taken off the queue before it runs, because the task may itself add to this queue.
        auto task = std::move(background_queue.front());
        background_queue.pop_front();
        task();
      }
      while (!main_queue.empty()) {
        auto task = std::move(main_queue.front());
        main_queue.pop_front();
        task();
      }
    }
  }

  // Attaches the window `label` and lets its view come up and request the
  // interface document.
  FakeWebView& show(std::string_view label, bool transparent = false) {
    // Needs a completed environment. The steps follow the order a real view goes through: the
    // controller arrives, the bridge script is registered, then the navigation to the entry
    // address starts. Stopping before the last step would leave the view not counted by
    // ready_views().
    views->attach(label, nullptr, transparent);
    FakeController* controller = environment->complete_controller();
    EXPECT_NE(controller, nullptr);
    controller->webview->complete_script();
    EXPECT_FALSE(controller->webview->start_navigation(kEntryUri, true).cancelled);
    return *controller->webview;
  }

  // Takes the body by value so the id can be added to a copy. call(1, {{"kind", "emit"}}) gives
  // {"id": 1, "kind": "emit"}, and the answer is expected to carry the same id.
  static Json call(uint64_t id, Json body) {
    body["id"] = id;
    return body;
  }

  // Has no lock. A test that emits from another thread must join it before calling drain() or
  // reading the queue.
  std::deque<InterfaceViews::Task> main_queue;
  std::deque<InterfaceViews::Task> background_queue;
  std::vector<std::pair<std::string, WindowOperation>> operations;
  std::vector<std::string> opened;
  std::vector<std::string> reported;
  std::vector<StartFailure> fatal;
  std::wstring user_data_folder;
  // Set between a request for an environment and its completion; complete_environment() moves it
  // out.
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> environment_handler;
  HRESULT start_result = S_OK;
  int environments_started = 0;
  // Holds one reference from fakes::make, given up in TearDown(). Stays null in a test where no
  // environment was ever completed.
  FakeEnvironment* environment = nullptr;
  std::vector<FakeEnvironment*> old_environments;
  // Moves when a test advances it, so the timing of restarts does not depend on how fast the test
  // runs.
  std::chrono::steady_clock::time_point clock{};
  // Which generation of the settings interface the fake offers. At 5 the pinch zoom setting is
  // there; at 1 it is not.
  int settings_version = 5;
  // When false, the environment object is delivered with a success code but does not answer for
  // its own interface.
  bool answers_environment = true;
  bool developer_tools = false;
  std::unique_ptr<InterfaceViews> views;
};

TEST_F(InterfaceViewsTest, ServesTheDocumentsUnderTheFixedOriginWithTypesAndPolicy) {
  start();
  FakeWebView& page = show("main");
  ASSERT_EQ(page.filters.size(), 1u);
  EXPECT_EQ(page.filters[0].first, L"https://app.vyn.localhost/*");
  EXPECT_EQ(page.filters[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

  // Each document is expected to carry the policy worked out from its own text. The script file
  // gets the one for empty text, so sending the page's policy with everything would fail here.
  const std::string page_policy = shared::content_security_policy(kPage);
  const std::string plain_policy = shared::content_security_policy({});
  struct Case {
    const char* uri;
    const char* method;
    int status;
    const char* type;  // expected Content-Type, "" for none
    std::optional<std::string> body;
    const std::string* policy;
  };
  // The rows cover the root address standing for the index page, a query being ignored in the
  // lookup, HEAD giving the headers of GET without a body, an unknown path named in its 404, and a
  // method other than GET or HEAD refused with 405.
  const Case cases[] = {
      {"https://app.vyn.localhost/index.html", "GET", 200, "text/html; charset=utf-8",
       std::string(kPage), &page_policy},
      {"https://app.vyn.localhost/", "GET", 200, "text/html; charset=utf-8", std::string(kPage),
       &page_policy},
      {"https://app.vyn.localhost/assets/app.js?v=2", "GET", 200, "text/javascript; charset=utf-8",
       "console.log('app');", &plain_policy},
      {"https://app.vyn.localhost/index.html", "HEAD", 200, "text/html; charset=utf-8",
       std::nullopt, &page_policy},
      {"https://app.vyn.localhost/missing.css", "GET", 404, "text/plain; charset=utf-8",
       "Not found: /missing.css", nullptr},
      {"https://app.vyn.localhost/index.html", "POST", 405, "", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<fakes::ServedResponse> served = environment->request(page, c.uri, c.method);
    ASSERT_TRUE(served.has_value()) << c.method << " " << c.uri;
    EXPECT_EQ(served->status, c.status) << c.uri;
    EXPECT_EQ(served->body, c.body) << c.uri;
    const std::string type = std::string("Content-Type: ") + c.type;
    // For an empty type the search text is just "Content-Type: ", so the 405 row demands that no
    // such header is present at all, whatever its value.
    EXPECT_EQ(served->headers.find(type) != std::string::npos, *c.type != '\0')
        << c.uri << ": " << served->headers;
    if (c.policy != nullptr) {
      // The line breaks on both sides make this match the whole header line: a policy with extra
      // text before or after the expected value does not pass.
      EXPECT_NE(served->headers.find("\nContent-Security-Policy: " + *c.policy + "\n"),
                std::string::npos)
          << c.uri << ": " << served->headers;
      EXPECT_NE(served->headers.find("X-Content-Type-Options: nosniff"), std::string::npos);
    }
  }
  // Addresses outside the origin are not answered from the program.
  for (const char* uri :
       {"https://app.vyn.localhost.example/index.html", "https://example.com/index.html",
        "http://app.vyn.localhost/index.html"}) {
    // The first address begins with the same characters as the origin and differs in where the
    // host name ends; the last differs in the scheme alone. No result means the request was left
    // unanswered, which is different from a 404.
    EXPECT_FALSE(environment->request(page, uri).has_value()) << uri;
  }
}

TEST_F(InterfaceViewsTest, ServesThePicturesOfTheDataFolderUnderMedia) {
  // The process id in the name keeps two runs at the same time from sharing or deleting each
  // other's folder.
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("vyn-media-" + std::to_string(::GetCurrentProcessId()));
  std::filesystem::create_directories(data / "clipboard-images");
  std::filesystem::create_directories(data / "notes" / "attachments");
  // The eight bytes are the PNG signature, followed by filler. It is enough for a file to be
  // served as image/png here, although it is no complete picture.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::string hash(64, 'a');
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before any request reads it.
  std::ofstream(data / "clipboard-images" / (hash + ".png"), std::ios::binary) << png;
  std::ofstream(data / "notes" / "attachments" / "trip.png", std::ios::binary) << png;
  std::ofstream(data / "notes" / "attachments" / "page.png", std::ios::binary) << "<svg/>";
  auto with_media = options();
  with_media.media = {data / "clipboard-images", data / "notes"};
  auto created = InterfaceViews::create(std::move(with_media));
  ASSERT_TRUE(created.has_value());
  views = std::move(*created);
  complete_environment();
  FakeWebView& page = show("main");
  // No thumbnail file was written, yet its address is expected to give 200 with the bytes of the
  // full picture: a missing thumbnail falls back to the image with the same hash.
  for (const std::string& path :
       {"/media/clipboard/" + hash + ".png", "/media/clipboard/" + hash + ".thumbnail.png",
        std::string("/media/notes/attachments/trip.png")}) {
    auto served = environment->request(page, "https://app.vyn.localhost" + path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(served->status, 200) << path;
    EXPECT_EQ(served->body, png) << path;
    EXPECT_NE(served->headers.find("Content-Type: image/png"), std::string::npos) << path;
  }
  // In order: a .png name whose bytes are not an image, a path that climbs out of the notes
  // folder, an encoded backslash, which Windows would take as a folder separator, and a clipboard
  // name that is not in the folder. The third names a file that does exist, so its 404 comes from
  // the form of the path.
  for (const char* path : {"/media/notes/attachments/page.png", "/media/notes/../clipboard.json",
                           "/media/notes/attachments%5Ctrip.png", "/media/clipboard/x.png"}) {
    auto served = environment->request(page, std::string("https://app.vyn.localhost") + path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(served->status, 404) << path;
  }
  // The overload with an error code does not throw, so a file still held open cannot fail the test
  // during clean-up.
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}

TEST_F(InterfaceViewsTest, TheEmbeddedInterfaceIsServedDecompressed) {
  auto options_with_embedded = options();
  options_with_embedded.assets = [](std::string_view path) { return embedded::find(path); };
  auto created = InterfaceViews::create(std::move(options_with_embedded));
  ASSERT_TRUE(created.has_value());
  views = std::move(*created);
  complete_environment();
  FakeWebView& page = show("main");
  std::optional<fakes::ServedResponse> served =
      environment->request(page, "https://app.vyn.localhost/index.html");
  ASSERT_TRUE(served.has_value());
  ASSERT_TRUE(served->body.has_value());
  // The fallback to an empty asset avoids reading a missing result. Two empty bodies would compare
  // equal, so the search for "<html" below is what proves that readable markup was served.
  EXPECT_EQ(*served->body, embedded::find("/index.html").value_or(embedded::Asset{}).bytes);
  EXPECT_NE(served->body->find("<html"), std::string::npos);
}

TEST_F(InterfaceViewsTest, TheBridgeIsInPlaceBeforeTheDocumentIsRequested) {
  start();
  EXPECT_EQ(user_data_folder, L"C:\\data\\webview");
  // The steps of show() are done by hand here, because it would complete the script and start the
  // navigation before the state in between could be checked.
  views->attach("quick_note", nullptr, true);
  FakeController* controller = environment->complete_controller();
  ASSERT_NE(controller, nullptr);
  FakeWebView& page = *controller->webview;
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0],
            wide(shared::bridge_script("quick_note", shared::BridgeTransport::kWebMessages)));
  // Nothing is requested until the script is registered...
  EXPECT_TRUE(page.navigations.empty());
  page.complete_script();
  // ...and by then every handler is in place.
  EXPECT_EQ(page.navigations, std::vector<std::string>{kEntryUri});
  const auto navigate = std::find(page.calls.begin(), page.calls.end(), "Navigate");
  for (const char* handler :
       {"add_WebResourceRequested", "AddWebResourceRequestedFilter", "add_NavigationStarting",
        "add_FrameNavigationStarting", "add_NewWindowRequested", "add_WebMessageReceived",
        "add_ProcessFailed", "add_PermissionRequested", "AddScriptToExecuteOnDocumentCreated"}) {
    // A handler that was never added gives the end of the list, which is not before "Navigate", so
    // a missing registration fails just as a late one does.
    const auto at = std::find(page.calls.begin(), page.calls.end(), handler);
    EXPECT_TRUE(at < navigate) << handler;
  }
  // Asking for the navigation is not enough to count as ready; the view counts once the navigation
  // to the entry address has started.
  EXPECT_EQ(views->ready_views(), 0);
  page.start_navigation(kEntryUri, true);
  EXPECT_EQ(views->ready_views(), 1);
}

TEST_F(InterfaceViewsTest, ZoomBrowserKeysAndFormMemoryAreOff) {
  for (const bool tools : {false, true}) {
    SCOPED_TRACE(tools ? "with developer tools" : "without developer tools");
    developer_tools = tools;
    start();
    FakeWebView& page = show("main");
    // The whole map is compared, so a setting that is added, dropped or changed in the views has
    // to be changed here too. Developer tools switch two entries together: the tools themselves
    // and the browser's accelerator keys.
    const std::map<std::string, BOOL> expected = {
        {"IsScriptEnabled", TRUE},
        {"IsWebMessageEnabled", TRUE},
        {"AreDefaultScriptDialogsEnabled", TRUE},
        {"IsStatusBarEnabled", FALSE},
        {"AreDevToolsEnabled", tools ? TRUE : FALSE},
        {"AreHostObjectsAllowed", FALSE},
        {"IsZoomControlEnabled", FALSE},
        {"AreBrowserAcceleratorKeysEnabled", tools ? TRUE : FALSE},
        {"IsPasswordAutosaveEnabled", FALSE},
        {"IsGeneralAutofillEnabled", FALSE},
        {"IsPinchZoomEnabled", FALSE},
    };
    EXPECT_EQ(page.settings->values, expected);
    // Ends the first round's views before start() builds the next. Their environment is set aside
    // by complete_environment() and released in TearDown().
    views.reset();
  }
}

TEST_F(InterfaceViewsTest, AnOlderRuntimeStillGetsTheSettingsItKnows) {
  settings_version = 1;
  start();
  FakeWebView& page = show("main");
  // Zoom control belongs to the first settings interface and must still be turned off. The absent
  // pinch zoom setting must not stop the view from coming up, which the navigation below shows.
  EXPECT_EQ(page.settings->values.at("IsZoomControlEnabled"), FALSE);
  EXPECT_FALSE(page.settings->values.contains("IsPinchZoomEnabled"));
  EXPECT_EQ(page.navigations, std::vector<std::string>{kEntryUri});
}

TEST_F(InterfaceViewsTest, TransparentWindowsGetATransparentBackground) {
  start();
  show("main", false);
  show("clipboard_panel", true);
  // Controllers are listed in the order they were created, so the index follows the order of the
  // show() calls.
  FakeController* opaque = environment->controllers[0];
  FakeController* clear = environment->controllers[1];
  // No value means the background was never set, so an opaque window keeps the default. Alpha 0 is
  // fully transparent.
  EXPECT_FALSE(opaque->background.has_value());
  ASSERT_TRUE(clear->background.has_value());
  EXPECT_EQ(clear->background->A, 0);
  EXPECT_EQ(opaque->visible, TRUE);
  ASSERT_TRUE(opaque->bounds.has_value());
}

TEST_F(InterfaceViewsTest, NavigationAwayIsRefusedAndOnlyUserLinksLeaveForTheDefaultProgram) {
  start();
  FakeWebView& page = show("main");
  struct Case {
    const char* uri;
    bool by_user;
    bool frame;
    bool cancelled;
    bool opened;
  };
  const Case cases[] = {
      {"https://app.vyn.localhost/index.html", false, false, false, false},
      {"https://app.vyn.localhost/index.html?window=main", true, false, false, false},
      {"https://example.com/", true, false, true, true},
      {"http://example.com/page", true, false, true, true},
      {"mailto:someone@example.com", true, false, true, true},
      {"https://example.com/by-script", false, false, true, false},
      {"file:///C:/Windows/win.ini", true, false, true, false},
      {"ftp://example.com/x", true, false, true, false},
      {"javascript:alert(1)", true, false, true, false},
      {"https://app.vyn.localhost.example/", true, false, true, true},
      {"https://example.com/in-a-frame", true, true, true, false},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(page.start_navigation(c.uri, c.by_user, c.frame).cancelled, c.cancelled) << c.uri;
    // Handed over on the next turn of the loop, not inside the view's callback.
    EXPECT_TRUE(opened.empty()) << c.uri;
    drain();
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.uri} : std::vector<std::string>{})
        << c.uri;
  }
  // Pop-ups never become windows; a link followed into a new window (how a
  // note's link opens) goes to the default program.
  const struct {
    const char* uri;
    bool by_user;
    bool opened;
  } windows[] = {
      {"https://example.com/from-a-note", true, true},
      {"https://example.com/popup", false, false},
      {"https://app.vyn.localhost/index.html", true, false},
      {"file:///C:/x", true, false},
  };
  // The interface's own address in a new window is refused as well, and it is not handed to the
  // default program even when the user asked for it.
  for (const auto& w : windows) {
    opened.clear();
    EXPECT_TRUE(page.request_new_window(w.uri, w.by_user)) << w.uri;
    drain();
    EXPECT_EQ(opened, w.opened ? std::vector<std::string>{w.uri} : std::vector<std::string>{})
        << w.uri;
  }
}

TEST_F(InterfaceViewsTest, PermissionRequestsAreDenied) {
  start();
  FakeWebView& page = show("main");
  EXPECT_EQ(page.request_permission(), COREWEBVIEW2_PERMISSION_STATE_DENY);
}

TEST_F(InterfaceViewsTest, CommandsAndWindowOperationsAreAnsweredAsWebMessages) {
  start();
  // This label is the one whose minimise fails in options(), which the answer to message 7 depends
  // on.
  FakeWebView& page = show("floating_timer");
  std::vector<std::pair<std::string, Json>> ran;
  // The runner refers to locals of this test, while the views live on until TearDown(). Commands
  // therefore have to be drained before the test body ends.
  views->set_command_runner([&](std::string_view name, const Json& args) {
    ran.emplace_back(std::string(name), args);
    if (name == "no_such_command") {
      return DispatchOutcome{DispatchOutcome::Kind::BridgeError,
                             "Unknown command: no_such_command"};
    }
    if (name == "resume_timer")
      return DispatchOutcome{DispatchOutcome::Kind::Error, "TimerAlreadyRunning"};
    return DispatchOutcome{DispatchOutcome::Kind::Ok, Json{{"x", 1}}};
  });
  struct Case {
    Json message;
    Json envelope;  // null: no answer at all
  };
  // "err" carries a failure of the command or window operation itself; "bridgeError" means the
  // request could not be understood or names something unknown. Messages 4 and 5 are turned down
  // before the runner is called: a list is not accepted as arguments, nor a number as a name.
  const Case cases[] = {
      {call(1, {{"kind", "invoke"},
                {"name", "get_floating_window_position"},
                {"args", Json::object()}}),
       Json{{"ok", {{"x", 1}}}}},
      {call(2, {{"kind", "invoke"}, {"name", "resume_timer"}}),
       Json{{"err", "TimerAlreadyRunning"}}},
      {call(3, {{"kind", "invoke"}, {"name", "no_such_command"}, {"args", Json::object()}}),
       Json{{"bridgeError", "Unknown command: no_such_command"}}},
      {call(4, {{"kind", "invoke"}, {"name", "get_tasks"}, {"args", Json::array({1, 2})}}),
       Json{{"bridgeError", "arguments must be an object"}}},
      {call(5, {{"kind", "invoke"}, {"name", 7}}),
       Json{{"bridgeError", "command name must be a string"}}},
      {call(6, {{"kind", "windowOp"}, {"op", "isMaximized"}}), Json{{"ok", false}}},
      {call(7, {{"kind", "windowOp"}, {"op", "minimize"}}),
       Json{{"err", "the window cannot be minimised"}}},
      {call(8, {{"kind", "windowOp"}, {"op", "spin"}}),
       Json{{"bridgeError", "unknown window operation: spin"}}},
      {call(9, {{"name", "get_tasks"}}), Json{{"bridgeError", "malformed bridge message"}}},
      {call(10, {{"kind", "launch"}}), Json{{"bridgeError", "unknown bridge message: launch"}}},
      {Json{{"kind", "invoke"}, {"name", "get_tasks"}}, Json()},  // no id: nobody to answer
  };
  for (const Case& c : cases) {
    page.posted.clear();
    page.receive(c.message, "https://app.vyn.localhost/index.html");
    drain();
    if (c.envelope.is_null()) {
      EXPECT_TRUE(page.posted.empty()) << c.message.dump();
    } else {
      // Compares the full list, so a second answer to the same id would fail as well as a wrong
      // one.
      EXPECT_EQ(page.posted, std::vector<Json>{shared::reply_message(c.message["id"], c.envelope)})
          << c.message.dump();
    }
  }
  // The arguments reached the command as sent; an absent object is empty.
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[1], (std::pair<std::string, Json>{"resume_timer", Json::object()}));
  // The unknown operation "spin" is missing from this list: it was answered without reaching the
  // window callback.
  EXPECT_EQ(operations, (std::vector<std::pair<std::string, WindowOperation>>{
                            {"floating_timer", WindowOperation::kIsMaximized},
                            {"floating_timer", WindowOperation::kMinimize}}));

  // A page that is not the interface is not heard at all.
  page.posted.clear();
  page.receive(call(11, {{"kind", "invoke"}, {"name", "get_tasks"}}), "https://example.com/");
  drain();
  EXPECT_TRUE(page.posted.empty());
  EXPECT_EQ(ran.size(), 3u);

  // Closing answers first: the window goes away with it.
  page.receive(call(12, {{"kind", "windowOp"}, {"op", "close"}}), "https://app.vyn.localhost/");
  // Checked without drain(): the reply is posted while the message is being handled, and the close
  // itself is still queued, as the unchanged count of two operations shows. The other way round,
  // the page could be gone before its answer was sent.
  EXPECT_EQ(page.posted, std::vector<Json>{shared::reply_message(12, Json{{"ok", nullptr}})});
  EXPECT_EQ(operations.size(), 2u);
  drain();
  EXPECT_EQ(operations.back(),
            (std::pair<std::string, WindowOperation>{"floating_timer", WindowOperation::kClose}));
}

TEST_F(InterfaceViewsTest, ACommandsEventsReachEveryViewInOrderBeforeItsReply) {
  start();
  FakeWebView& main_page = show("main");
  FakeWebView& panel = show("clipboard_panel", true);
  views->set_command_runner([&](std::string_view, const Json&) {
    // The events are emitted while the command is still running, so they have to keep their place
    // ahead of a reply that does not exist yet.
    for (int i = 0; i < 3; ++i) views->emit("test:count", Json{{"n", i}});
    return DispatchOutcome{DispatchOutcome::Kind::Ok, nullptr};
  });
  main_page.receive(call(1, {{"kind", "invoke"}, {"name", "open_quick_note_window"}}),
                    "https://app.vyn.localhost/index.html");
  drain();
  std::vector<Json> events;
  for (int i = 0; i < 3; ++i) events.push_back(shared::event_message("test:count", Json{{"n", i}}));
  std::vector<Json> with_reply = events;
  with_reply.push_back(shared::reply_message(1, Json{{"ok", nullptr}}));
  // The calling page must see n = 0, 1, 2 and then the reply; the other view gets the same three
  // events and no reply.
  EXPECT_EQ(main_page.posted, with_reply);
  EXPECT_EQ(panel.posted, events);
}

TEST_F(InterfaceViewsTest, EventsFromAnotherThreadArriveInEmissionOrder) {
  start();
  FakeWebView& page = show("main");
  std::thread emitter([&] {
    for (int i = 0; i < 50; ++i) views->emit("timer:tick", Json{{"n", i}});
  });
  // Joined before drain(), since the fixture's queues have no lock. What is tested is that the
  // order survives the hand-over to the main thread.
  emitter.join();
  drain();
  ASSERT_EQ(page.posted.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(page.posted[i], shared::event_message("timer:tick", Json{{"n", i}}));
  }
}

TEST_F(InterfaceViewsTest, AnEventEmittedByAPageReachesEveryViewBeforeItsAnswer) {
  start();
  FakeWebView& main_page = show("main");
  FakeWebView& quick_note = show("quick_note", true);
  quick_note.receive(
      call(4, {{"kind", "emit"}, {"name", "app:theme_changed"}, {"payload", {{"theme", "dark"}}}}),
      "https://app.vyn.localhost/index.html");
  drain();
  const Json event = shared::event_message("app:theme_changed", Json{{"theme", "dark"}});
  // The event goes to the page that emitted it as well, followed there by the answer to its call.
  EXPECT_EQ(main_page.posted, std::vector<Json>{event});
  EXPECT_EQ(quick_note.posted,
            (std::vector<Json>{event, shared::reply_message(4, Json{{"ok", nullptr}})}));
}

TEST_F(InterfaceViewsTest, CommandsWaitForTheCoreAndRepliesNeverReachANewerDocument) {
  start();
  FakeWebView& page = show("main");
  page.receive(call(1, {{"kind", "invoke"}, {"name", "get_tasks"}}), "https://app.vyn.localhost/");
  drain();
  // No runner is set yet, so the command is held without an answer. Setting one later must run it
  // exactly once.
  EXPECT_TRUE(page.posted.empty());
  int runs = 0;
  views->set_command_runner([&](std::string_view, const Json&) {
    ++runs;
    return DispatchOutcome{DispatchOutcome::Kind::Ok, Json::array()};
  });
  drain();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(page.posted, std::vector<Json>{shared::reply_message(1, Json{{"ok", Json::array()}})});

  // The page reloads while a command runs: its answer would settle the new
  // page's own call number 2.
  page.posted.clear();
  page.receive(call(2, {{"kind", "invoke"}, {"name", "get_tasks"}}), "https://app.vyn.localhost/");
  // A new navigation marks a new document. The reply to call 2 belongs to the one before it and is
  // dropped, even though the page object is the same.
  page.start_navigation(kEntryUri, false);
  drain();
  EXPECT_TRUE(page.posted.empty());
}

TEST_F(InterfaceViewsTest, AResizeOfTheWindowIsToldToItsPage) {
  start();
  FakeWebView& page = show("main");
  views->window_state_changed("main", true);
  // Posted during the call itself, with no drain() in between.
  EXPECT_EQ(page.posted, std::vector<Json>{shared::resize_message(true)});
  views->focus("main");
  views->parent_moved("main");
  views->set_visible("main", false);
  FakeController* controller = environment->controllers[0];
  EXPECT_EQ(controller->focus_moves, 1);
  EXPECT_EQ(controller->parent_moves, 1);
  EXPECT_EQ(controller->visible, FALSE);
}

TEST_F(InterfaceViewsTest, AFailedPageProcessIsReloaded) {
  start();
  FakeWebView& page = show("main");
  struct Case {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    bool reloads;
  };
  // A page process that exits or hangs costs the view its document, so it is loaded again and
  // reported once. For the GPU and utility processes the views neither reload nor report.
  const Case cases[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, true},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, true},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, false},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, false},
  };
  for (const Case& c : cases) {
    page.navigations.clear();
    reported.clear();
    page.fail(c.kind);
    EXPECT_TRUE(page.navigations.empty());  // not from inside the callback
    drain();
    EXPECT_EQ(page.navigations,
              c.reloads ? std::vector<std::string>{kEntryUri} : std::vector<std::string>{})
        << c.kind;
    EXPECT_EQ(reported.size(), c.reloads ? 1u : 0u) << c.kind;
  }
  // Reloading a page stays within the same environment; a restart is kept for the loss of the
  // browser process.
  EXPECT_EQ(environments_started, 1);
}

TEST_F(InterfaceViewsTest, AFailedBrowserProcessBringsEveryViewBack) {
  start();
  FakeWebView& main_page = show("main");
  FakeWebView& panel = show("clipboard_panel", true);
  // Fetched now because complete_environment() makes `environment` point to the new one. The old
  // controllers stay valid, as their environment is not released until TearDown().
  FakeController* first_main = environment->controllers[0];
  FakeController* first_panel = environment->controllers[1];
  // Every view hears of it; one restart follows.
  main_page.fail(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  panel.fail(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  drain();
  EXPECT_TRUE(first_main->closed);
  EXPECT_TRUE(first_panel->closed);
  // One start plus one restart: the second view's report of the same failure must not cause
  // another.
  EXPECT_EQ(environments_started, 2);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("browser process ended"), std::string::npos);
  complete_environment();
  // No window was attached again by the test. The views remember which windows they serve and ask
  // for a controller for each as soon as the new environment arrives.
  ASSERT_EQ(environment->pending.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    FakeController* controller = environment->complete_controller();
    ASSERT_NE(controller, nullptr);
    controller->webview->complete_script();
    EXPECT_EQ(controller->webview->navigations, std::vector<std::string>{kEntryUri});
  }
  EXPECT_TRUE(fatal.empty());
}

TEST_F(InterfaceViewsTest, ABrowserThatKeepsFailingEndsTheProgramWithTheRuntimeMessage) {
  start();
  show("main");
  // Failures fall at 0, 5 and 10 seconds and each is answered with a restart. The fourth, at 15
  // seconds, is one too many: it ends the program, so the count of environments stays at 4, the
  // first plus three restarts.
  for (int restart = 0; restart < 3; ++restart) {
    // Looked up afresh each time, because every restart brings a new environment with its own
    // controllers.
    environment->controllers.back()->webview->fail(
        COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    drain();
    complete_environment();
    FakeController* controller = environment->complete_controller();
    ASSERT_NE(controller, nullptr);
    controller->webview->complete_script();
    clock += std::chrono::seconds(5);
  }
  EXPECT_TRUE(fatal.empty());
  environment->controllers.back()->webview->fail(
      COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  drain();
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].kind, StartFailure::Kind::kBrokenRuntime);
  EXPECT_EQ(environments_started, 4);
  // The last view is closed on the fatal path too, not just when a restart follows.
  EXPECT_TRUE(environment->controllers.back()->closed);
}

TEST_F(InterfaceViewsTest, FailuresSpreadOverTimeAreSurvived) {
  start();
  show("main");
  // Failures come at 0, 25, 50 and so on up to 125 seconds. Six restarts pass where three was the
  // limit above, so older failures must stop counting: four within 15 seconds are fatal, four
  // spread over 75 are not.
  for (int restart = 0; restart < 6; ++restart) {
    environment->controllers.back()->webview->fail(
        COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    drain();
    complete_environment();
    ASSERT_NE(environment->complete_controller(), nullptr);
    clock += std::chrono::seconds(25);
  }
  EXPECT_TRUE(fatal.empty());
  EXPECT_EQ(environments_started, 7);
}

TEST_F(InterfaceViewsTest, AViewMadeForAClosedWindowIsClosedAtOnce) {
  start();
  views->attach("quick_note", nullptr, true);
  // The window goes away while its controller is still being made. The request cannot be taken
  // back, so the controller arrives later and has to be closed on arrival, without loading
  // anything.
  views->detach("quick_note");
  FakeController* late = environment->complete_controller();
  ASSERT_NE(late, nullptr);
  EXPECT_TRUE(late->closed);
  EXPECT_TRUE(late->webview->navigations.empty());

  // A window attached again gets a new view; the old one closes.
  FakeWebView& first = show("main");
  show("main");
  // Index 0 is the late quick_note controller from above, 1 the first view of "main" and 2 its
  // replacement.
  EXPECT_TRUE(environment->controllers[1]->closed);
  EXPECT_FALSE(environment->controllers[2]->closed);
  // The fake page of the replaced view can still deliver a message, but it must get no answer.
  first.receive(call(1, {{"kind", "windowOp"}, {"op", "isMaximized"}}),
                "https://app.vyn.localhost/");
  EXPECT_TRUE(first.posted.empty());
}

TEST_F(InterfaceViewsTest, AViewThatCannotBeMadeRestartsTheEnvironment) {
  start();
  views->attach("main", nullptr, false);
  // The controller request itself fails here, with no page involved. It is handled like a lost
  // browser: a new environment is started and "main" is asked for again without another attach().
  environment->complete_controller(E_FAIL);
  drain();
  EXPECT_EQ(environments_started, 2);
  complete_environment();
  FakeController* controller = environment->complete_controller();
  ASSERT_NE(controller, nullptr);
  // A window destroyed while its view was being made is no failure.
  views->attach("quick_note", nullptr, true);
  // This code is set apart from other failures, so the number of environments stays at 2.
  environment->complete_controller(E_ABORT);
  drain();
  EXPECT_EQ(environments_started, 2);
}

TEST_F(InterfaceViewsTest, AnEnvironmentThatCannotBeCreatedIsFatal) {
  // A failure returned at once from start_environment comes back as the error of create(), and
  // `fatal` is not called. The detail holds the code in hexadecimal; 0x80070005 is E_ACCESSDENIED.
  start_result = E_ACCESSDENIED;
  auto refused = InterfaceViews::create(options());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, StartFailure::Kind::kBrokenRuntime);
  EXPECT_NE(refused.error().detail.find("0x80070005"), std::string::npos);
  EXPECT_TRUE(fatal.empty());
  // The fake stored the handler although it returned a failure, so it is dropped before the next
  // attempt.
  environment_handler.reset();

  // Failing later, after start-up, ends the program through `fatal`.
  start_result = S_OK;
  auto created = InterfaceViews::create(options());
  ASSERT_TRUE(created.has_value());
  views = std::move(*created);
  // Invoked directly because complete_environment() would report success with a new environment.
  // `environment` stays null in this test, which TearDown() allows for.
  auto handler = std::move(environment_handler);
  (void)VYN_COM_CALL(handler, Invoke, E_FAIL, nullptr);
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].kind, StartFailure::Kind::kBrokenRuntime);
}

TEST_F(InterfaceViewsTest, AnEnvironmentWithoutItsInterfaceIsABrokenRuntime) {
  answers_environment = false;
  auto created = InterfaceViews::create(options());
  ASSERT_TRUE(created.has_value());
  views = std::move(*created);
  // The completion reports S_OK and passes an object, so the result code alone is not enough: the
  // views must also query for the interface, and its name appears in the failure's detail.
  complete_environment();
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].kind, StartFailure::Kind::kBrokenRuntime);
  EXPECT_NE(fatal[0].detail.find("ICoreWebView2Environment"), std::string::npos) << fatal[0].detail;
  // Nothing is asked of an object that is not what it was said to be.
  views->attach("main", nullptr, false);
  EXPECT_TRUE(environment->pending.empty());
}

}  // namespace
}  // namespace vyn::win32::webview2
