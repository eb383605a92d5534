/*
 * Shows web pages in the client areas of native windows through WebView2, answers their requests
 * under one origin itself, and carries calls, replies and events between the pages and the
 * program. One shared environment is created first; each attached label then gets a controller, is
 * configured, and goes to the entry page after the bridge script has been registered. Creation is
 * asynchronous, so its callbacks carry a generation, and for views a label and serial, by which
 * late results are recognised. A lost browser process leads to a restart, and too many restarts in
 * a short time to a final failed state.
 */
#include "platform/win32/webview2/interface_views.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <iostream>

#include "platform/shared/bridge_script.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32::webview2 {

// The record of one attached label. It outlives its controller: close_view empties `controller`
// and `webview` but keeps the parent, visibility, serial and document count, so a restart can
// build a new controller from the same record. `creating` covers the time between the request and
// on_controller, when both pointers are still null.
struct InterfaceViews::View {
  std::string label;
  HWND parent = nullptr;
  bool transparent = false;
  bool visible = true;
  uint64_t serial = 0;      // which attach of the label this is
  uint64_t generation = 0;  // the environment its controller comes from
  bool creating = false;    // a controller is on its way
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webview;
  uint64_t document = 0;  // top-level documents started in this view so far
};

namespace {

// How often the browser process may end before the views give up: a
// runtime that cannot stay up would otherwise be restarted forever.
constexpr size_t kRestartsAllowed = 3;
constexpr std::chrono::seconds kRestartWindow{60};

// Must stay in step with kOrigin: WebView2 raises the request event only for addresses that match
// a registered filter, so a request outside this pattern never reaches serve().
constexpr const wchar_t* kResourceFilter = L"https://app.vyn.localhost/*";

// Eight digits padded with zeros, the usual way to write an HRESULT: E_ABORT gives "0x80004004".
// That is ten characters and a terminator, so the buffer of 16 has room to spare.
std::string hresult_text(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

std::string text_of(const CoTaskString& text) { return narrow(text.view()); }

void open_with_default_program(const std::string& uri) {
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32; anything up to 32 is an error code, not a
  // handle.
  if (result <= 32) {
    std::cerr << "[vyn] Could not open " << uri << " (error " << result << ")\n" << std::flush;
  }
}

std::function<void(std::string_view)> standard_error_lines() {
  return [](std::string_view line) { std::cerr << line << '\n' << std::flush; };
}

// Fits the runtime's own entry point to the shape of Options::start_environment. create() binds
// the first argument, and start_environment() supplies the folder and the handler on each start.
HRESULT default_start_environment(
    CreateEnvironmentFunction create, const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // The runtime's own arguments, as the public loaders pass them.
  constexpr bool kCheckRunningInstance = true;
  constexpr int kInstalledRuntime = 0;
  return create(kCheckRunningInstance, kInstalledRuntime, user_data_folder.c_str(), nullptr,
                handler);
}

}  // namespace

// --- Building -------------------------------------------------------------------------

InterfaceViews::InterfaceViews(Options options)
    : options_(std::move(options)),
      user_data_folder_(options_.user_data_folder.wstring()),
      endpoint_(shared::BridgeTransport::kWebMessages, kOrigin, *this,
                shared::BridgeEndpoint::Hooks{
                    .reply = [this](const shared::BridgeEndpoint::Caller& caller,
                                    const std::string& text) { answer(caller, text); },
                    // Nothing is held for a call: an unanswered one costs nothing.
                    .abandon = nullptr,
                    .post_to_main = options_.post_to_main,
                    .run_in_background = options_.run_in_background,
                    .window_operation = options_.window_operation,
                }) {
  // Defaults are filled in only where the caller left a hook empty. `report` has to be settled
  // before `fatal`, because the default `fatal` captures a copy of it; in the other order that
  // copy would be empty, and calling it would throw. The hooks given to `endpoint_` were copied
  // earlier, in the initialiser list, and get no default here.
  if (!options_.report) options_.report = standard_error_lines();
  if (!options_.open_externally) options_.open_externally = open_with_default_program;
  if (!options_.now) options_.now = [] { return std::chrono::steady_clock::now(); };
  if (!options_.fatal) {
    options_.fatal = [report = options_.report](const StartFailure& failure) {
      report_start_failure(failure, report);
      ::PostQuitMessage(1);
    };
  }
}

std::expected<std::unique_ptr<InterfaceViews>, StartFailure> InterfaceViews::create(
    Options options) {
  // A caller that supplies its own starter skips the search for an installed runtime and the
  // loading of it. Otherwise either step can fail, and its StartFailure is returned before any
  // views exist.
  if (!options.start_environment) {
    const std::vector<RegistryPlace> places = installed_runtime_places();
    std::expected<RuntimeLocation, StartFailure> location = find_installed_runtime(places);
    if (!location) return std::unexpected(location.error());
    auto create = load_runtime(*location);
    if (!create) return std::unexpected(create.error());
    options.start_environment = [create = *create](const std::wstring& folder, auto* handler) {
      return default_start_environment(create, folder, handler);
    };
  }
  std::unique_ptr<InterfaceViews> views(new InterfaceViews(std::move(options)));
  views->start_environment();
  // Catches only a failure during the call to start_environment() itself. One that arrives later
  // through the completion handler finds `started_` set and goes to `options_.fatal` instead, so a
  // failure is reported either by the return value or by the hook, not by both.
  if (views->failed_) {
    return std::unexpected(StartFailure{StartFailure::Kind::kBrokenRuntime, views->failure_});
  }
  views->started_ = true;
  return views;
}

InterfaceViews::~InterfaceViews() {
  // Comes first so that a callback arriving while the views close already finds `alive_` expired.
  // A controller still on its way is then closed by its own completion handler in
  // create_controller, which no longer touches this object.
  alive_.reset();  // work queued to the main thread finds nobody
  for (auto& [label, view] : views_) close_view(*view);
  views_.clear();
  environment_.reset();
}

void InterfaceViews::start_environment() {
  // Raised before the request is made, so that completions belonging to the environment before
  // this one no longer match `generation_`. The handler keeps the number it was created with.
  const uint64_t generation = ++generation_;
  std::weak_ptr<bool> alive = alive_;
  auto handler =
      Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
              ICoreWebView2Environment*>::create([this, alive,
                                                  generation](
                                                     HRESULT result,
                                                     ICoreWebView2Environment* environment) {
        if (alive.lock()) on_environment(generation, result, environment);
        return S_OK;
      });
  // The request can fail at once, through this return value, or later, through the result passed
  // to on_environment. Both ways end in fail().
  const HRESULT started = options_.start_environment(user_data_folder_, handler.get());
  if (FAILED(started)) fail("the environment could not be created (" + hresult_text(started) + ")");
}

void InterfaceViews::on_environment(uint64_t generation, HRESULT result,
                                    ICoreWebView2Environment* environment) {
  // Drops the result of an environment that a restart has replaced, and any result after the views
  // have failed for good. Without the check a late callback could put an old environment in place
  // of the current one.
  if (generation != generation_ || failed_) return;
  if (FAILED(result) || environment == nullptr) {
    fail("the environment could not be created (" + hresult_text(result) + ")");
    return;
  }
  // Asked for the interface this program calls, as COM would have it, not
  // taken to be one because the runtime's callback says so.
  environment_ =
      ComPtr<ICoreWebView2Environment>::share(environment).query<ICoreWebView2Environment>();
  if (!environment_) {
    fail("the environment does not offer the ICoreWebView2Environment interface");
    return;
  }
  // Serves the views attached while the environment was being created, whose create_controller
  // call returned early, and after a restart those that close_view emptied.
  for (auto& [label, view] : views_) create_controller(*view);
}

void InterfaceViews::fail(std::string detail) {
  // The first failure wins: later ones neither replace `failure_` nor call `fatal` again. The
  // state is final, since nothing clears `failed_`, and create_controller and restart_environment
  // both return early once it is set.
  if (failed_) return;
  failed_ = true;
  failure_ = std::move(detail);
  for (auto& [label, view] : views_) close_view(*view);
  environment_.reset();
  // Before create() has returned, the caller reports it.
  if (started_) options_.fatal(StartFailure{StartFailure::Kind::kBrokenRuntime, failure_});
}

void InterfaceViews::schedule_restart(std::string reason) {
  // On the next turn of the loop, not inside a callback of the objects the
  // restart closes; once per environment however many views ask.
  std::weak_ptr<bool> alive = alive_;
  // The task remembers the generation current when it was queued. If two views ask during
  // generation 1, the first task starts generation 2, and the second then compares 1 with 2 and
  // does nothing, so one loss counts as one restart.
  options_.post_to_main([this, alive, generation = generation_, reason = std::move(reason)] {
    if (alive.lock() && generation == generation_) restart_environment(reason);
  });
}

void InterfaceViews::restart_environment(std::string_view reason) {
  if (failed_) return;
  const auto now = options_.now();
  // Forgets restarts that are 60 seconds old or older, then counts the rest. With restarts at 0,
  // 10 and 20 seconds, a request at 30 finds three and fails the views; a request at 60 instead
  // finds two, since the one at 0 has expired, and goes ahead.
  std::erase_if(restarts_, [&](auto at) { return now - at >= kRestartWindow; });
  if (restarts_.size() >= kRestartsAllowed) {
    fail(std::string(reason) + ", again and again");
    return;
  }
  restarts_.push_back(now);
  options_.report("[vyn] " + std::string(reason) + "; starting the views again");
  // The records stay in `views_`; only their controllers go. They are closed before the
  // environment is released and the next one is requested, and on_environment then builds them
  // again under the new generation.
  for (auto& [label, view] : views_) close_view(*view);
  environment_.reset();
  start_environment();
}

// --- Views ---------------------------------------------------------------------------

InterfaceViews::View* InterfaceViews::find(std::string_view label) {
  // Looks up by string_view without building a string, which the map's transparent comparison
  // allows. The pointer returned is good until the label is detached or attached again, so queued
  // work keeps the label and serial and looks the view up anew.
  auto found = views_.find(label);
  return found == views_.end() ? nullptr : found->second.get();
}

void InterfaceViews::attach(std::string_view label, HWND parent, bool transparent) {
  // Replacing a label closes the old controller before its record is erased. The new record takes
  // a fresh serial, by which a completion or event meant for the old view can be told apart
  // although the label is the same.
  if (View* old = find(label)) {
    close_view(*old);
    views_.erase(views_.find(label));
  }
  auto view = std::make_unique<View>();
  view->label = std::string(label);
  view->parent = parent;
  view->transparent = transparent;
  view->serial = next_view_serial_++;
  // Taken before the pointer moves into the map. The View itself stays where it is on the heap, so
  // the reference remains good for create_controller.
  View& added = *view;
  views_.emplace(view->label, std::move(view));
  create_controller(added);
}

void InterfaceViews::detach(std::string_view label) {
  auto found = views_.find(label);
  if (found == views_.end()) return;
  close_view(*found->second);
  views_.erase(found);
}

// Can be called at any stage, also twice or before a controller exists. Clearing `creating` lets
// create_controller ask again after a restart; the reply to the earlier request is then turned
// away by its generation. `document` is left alone, so its numbers keep rising across restarts and
// are not used again for a later page.
void InterfaceViews::close_view(View& view) {
  if (view.controller) (void)VYN_COM_CALL(view.controller, Close);
  view.webview.reset();
  view.controller.reset();
  view.creating = false;
}

void InterfaceViews::create_controller(View& view) {
  // Returns quietly when the environment is not ready yet, since on_environment calls again for
  // each view. The tests of `creating` and `controller` keep a view from getting two controllers
  // in the same window.
  if (!environment_ || failed_ || view.creating || view.controller) return;
  view.creating = true;
  view.generation = generation_;
  std::weak_ptr<bool> alive = alive_;
  auto handler =
      Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
              ICoreWebView2Controller*>::create([this, alive, label = view.label,
                                                 serial = view.serial, generation = generation_](
                                                    HRESULT result,
                                                    ICoreWebView2Controller* controller) {
        // With the views destroyed, nobody is left to own the new controller, so it is closed here
        // at once. While they live, on_controller decides what becomes of it.
        if (alive.lock()) {
          on_controller(label, serial, generation, result, controller);
        } else if (controller != nullptr) {
          (void)VYN_COM_CALL(controller, Close);
        }
        return S_OK;
      });
  const HRESULT started =
      VYN_COM_CALL(environment_, CreateCoreWebView2Controller, view.parent, handler.get());
  // The request itself was refused, so the handler is not relied on to clear `creating`. This is
  // only reported and asks for no restart; the view stays attached without a controller and is
  // tried again when an environment next becomes ready.
  if (FAILED(started)) {
    view.creating = false;
    options_.report("[vyn] The view of the " + view.label + " window could not be made (" +
                    hresult_text(started) + ")");
  }
}

void InterfaceViews::on_controller(const std::string& label, uint64_t serial, uint64_t generation,
                                   HRESULT result, ICoreWebView2Controller* controller) {
  View* view = find(label);
  if (view == nullptr || view->serial != serial || generation != generation_ || failed_) {
    // Made for a window or an environment that is gone.
    if (controller != nullptr) (void)VYN_COM_CALL(controller, Close);
    return;
  }
  // Cleared only after the serial and generation have matched. A stale completion must not reset
  // the flag while a newer request for the same label is still under way, or a second controller
  // could be requested.
  view->creating = false;
  if (FAILED(result) || controller == nullptr) {
    // The window was destroyed while its view was being made.
    if (result == E_ABORT) return;
    // A new environment, as the runtime advises.
    schedule_restart("The view of the " + label + " window could not be made (" +
                     hresult_text(result) + ")");
    return;
  }
  view->controller = ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(VYN_COM_CALL(view->controller, get_CoreWebView2, view->webview.put())) ||
      !view->webview) {
    // The controller is already stored at this point, so it is closed before the restart is
    // queued. The view is thus never left with a controller but no web view.
    close_view(*view);
    schedule_restart("The view of the " + label + " window has no web view");
    return;
  }
  configure(*view);
}

// Prepares a fresh web view in the order it needs: settings, background, bounds and visibility,
// then the event handlers, and last the bridge script, whose completion starts the first
// navigation. The handlers must be in place before that navigation, because it is served by
// serve() and counted by decide_navigation(). It runs once for each controller, so also after a
// restart.
void InterfaceViews::configure(View& view) {
  // Decides both the inspector and the browser's accelerator keys, so the keys for reloading and
  // finding come back when developer tools are on.
  const BOOL tools = options_.developer_tools ? TRUE : FALSE;
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(VYN_COM_CALL(view.webview, get_Settings, settings.put())) && settings) {
    (void)VYN_COM_CALL(settings, put_IsScriptEnabled, TRUE);
    (void)VYN_COM_CALL(settings, put_IsWebMessageEnabled, TRUE);
    (void)VYN_COM_CALL(settings, put_AreDefaultScriptDialogsEnabled, TRUE);
    (void)VYN_COM_CALL(settings, put_IsStatusBarEnabled, FALSE);
    (void)VYN_COM_CALL(settings, put_AreDevToolsEnabled, tools);
    (void)VYN_COM_CALL(settings, put_AreHostObjectsAllowed, FALSE);
    // The interface is laid out for its windows: Ctrl with +, - or the
    // wheel does not zoom it, nor does a pinch.
    (void)VYN_COM_CALL(settings, put_IsZoomControlEnabled, FALSE);
    // No reload, find, print or back keys: the window is the application,
    // not a browser. Editing keys stay.
    if (auto keys = settings.query<ICoreWebView2Settings3>()) {
      (void)VYN_COM_CALL(keys, put_AreBrowserAcceleratorKeysEnabled, tools);
    }
    // Notes and clipboard text are never offered to the browser's form memory.
    if (auto autofill = settings.query<ICoreWebView2Settings4>()) {
      (void)VYN_COM_CALL(autofill, put_IsPasswordAutosaveEnabled, FALSE);
      (void)VYN_COM_CALL(autofill, put_IsGeneralAutofillEnabled, FALSE);
    }
    // The numbered settings interfaces came with later runtimes. Where the query finds none, that
    // setting is left as it is and the view still works.
    if (auto pinch = settings.query<ICoreWebView2Settings5>()) {
      (void)VYN_COM_CALL(pinch, put_IsPinchZoomEnabled, FALSE);
    }
  }
  if (view.transparent) {
    if (auto background = view.controller.query<ICoreWebView2Controller2>()) {
      (void)VYN_COM_CALL(background, put_DefaultBackgroundColor, COREWEBVIEW2_COLOR{0, 0, 0, 0});
    }
  }
  // Stays an empty rectangle when there is no parent window. Otherwise the view starts at the full
  // client area, and fit() repeats this after each resize.
  RECT bounds{};
  if (view.parent != nullptr) ::GetClientRect(view.parent, &bounds);
  (void)VYN_COM_CALL(view.controller, put_Bounds, bounds);
  (void)VYN_COM_CALL(view.controller, put_IsVisible, view.visible ? TRUE : FALSE);

  // Every handler finds its view by label and attach serial, so one that
  // outlives its view (a replaced or closed one) does nothing.
  const std::string label = view.label;
  const uint64_t serial = view.serial;
  // Holds the label and serial by value and no reference to `view`, since detach or a new attach
  // destroys that object. A handler that no longer matches returns S_OK without running its
  // action.
  auto with_view = [this, label, serial](auto&& action) -> HRESULT {
    View* current = find(label);
    if (current == nullptr || current->serial != serial) return S_OK;
    return action(*current);
  };
  // Overwritten by each registration below and not read again: no handler is removed singly, they
  // go with the web view.
  EventRegistrationToken token{};

  auto serve_handler =
      Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2WebResourceRequestedEventArgs*>::create([this, with_view](ICoreWebView2*,
                                                                                     auto* args) {
        return with_view([&](View& current) { return serve(current, args); });
      });
  (void)VYN_COM_CALL(view.webview, add_WebResourceRequested, serve_handler.get(), &token);
  (void)VYN_COM_CALL(view.webview, AddWebResourceRequestedFilter, kResourceFilter,
                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

  auto top_navigation =
      Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
              ICoreWebView2NavigationStartingEventArgs*>::create([this, with_view](ICoreWebView2*,
                                                                                   auto* args) {
        return with_view(
            [&](View& current) { return decide_navigation(current, args, Navigated::Document); });
      });
  (void)VYN_COM_CALL(view.webview, add_NavigationStarting, top_navigation.get(), &token);
  // Frames raise an event of their own but share the decision. The different Navigated value keeps
  // a frame from counting as a new document or sending an address to the default program.
  auto frame_navigation =
      Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
              ICoreWebView2NavigationStartingEventArgs*>::create([this, with_view](ICoreWebView2*,
                                                                                   auto* args) {
        return with_view(
            [&](View& current) { return decide_navigation(current, args, Navigated::Frame); });
      });
  (void)VYN_COM_CALL(view.webview, add_FrameNavigationStarting, frame_navigation.get(), &token);

  // Needs no view, because the decision depends only on the address and on whether the user asked
  // for it.
  auto new_window =
      Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2NewWindowRequestedEventArgs*>::create([this](ICoreWebView2*,
                                                                        auto* args) {
        return decide_new_window(args);
      });
  (void)VYN_COM_CALL(view.webview, add_NewWindowRequested, new_window.get(), &token);

  auto message =
      Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
              ICoreWebView2WebMessageReceivedEventArgs*>::create([this, with_view](ICoreWebView2*,
                                                                                   auto* args) {
        return with_view([&](View& current) { return receive(current, args); });
      });
  (void)VYN_COM_CALL(view.webview, add_WebMessageReceived, message.get(), &token);

  auto failure =
      Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
              ICoreWebView2ProcessFailedEventArgs*>::create([this, with_view](ICoreWebView2*,
                                                                              auto* args) {
        return with_view([&](View& current) { return process_failed(current, args); });
      });
  (void)VYN_COM_CALL(view.webview, add_ProcessFailed, failure.get(), &token);

  // The interface asks for no camera, microphone, location, notification or
  // clipboard-reading permission; nobody is asked on its behalf.
  auto permission =
      Handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
              ICoreWebView2PermissionRequestedEventArgs*>::create([](ICoreWebView2*, auto* args) {
        (void)VYN_COM_CALL(args, put_State, COREWEBVIEW2_PERMISSION_STATE_DENY);
        return S_OK;
      });
  (void)VYN_COM_CALL(view.webview, add_PermissionRequested, permission.get(), &token);

  // The bridge must be in place before the page's first script runs: the
  // document is requested only once the script is registered.
  auto script_added = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                              HRESULT, LPCWSTR>::create([this, with_view](HRESULT result, LPCWSTR) {
    // Navigates even when the registration failed: the page then appears without its bridge, and
    // the report says why. The view is looked up again because it may have been replaced while the
    // script was being registered.
    return with_view([&](View& current) {
      if (FAILED(result)) {
        options_.report("[vyn] The bridge could not be installed in the " + current.label +
                        " window (" + hresult_text(result) + ")");
      }
      navigate(current);
      return S_OK;
    });
  });
  // The script is built for this view's own label, so each view registers its own.
  const std::wstring script =
      wide(shared::bridge_script(view.label, shared::BridgeTransport::kWebMessages));
  if (FAILED(VYN_COM_CALL(view.webview, AddScriptToExecuteOnDocumentCreated, script.c_str(),
                          script_added.get()))) {
    // The request was refused at once, so the page is loaded from here rather than from the
    // completion handler.
    options_.report("[vyn] The bridge could not be installed in the " + view.label + " window");
    navigate(view);
  }
}

void InterfaceViews::navigate(View& view) {
  if (view.webview) (void)VYN_COM_CALL(view.webview, Navigate, wide(kEntryUri).c_str());
}

// --- Serving the documents ------------------------------------------------------------

HRESULT InterfaceViews::serve(View&, ICoreWebView2WebResourceRequestedEventArgs* args) {
  // Returning S_OK without setting a response leaves the request to WebView2's normal handling.
  // The same happens below for an address outside the origin and for a response that could not be
  // made.
  if (!environment_) return S_OK;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(VYN_COM_CALL(args, get_Request, request.put())) || !request) return S_OK;
  CoTaskString uri;
  CoTaskString method;
  (void)VYN_COM_CALL(request, get_Uri, uri.put());
  (void)VYN_COM_CALL(request, get_Method, method.put());
  const std::optional<std::string> path = shared::path_under_origin(text_of(uri), kOrigin);
  if (!path) return S_OK;

  int status = 200;
  const wchar_t* reason = L"OK";
  std::string headers;
  std::string body;
  // Three outcomes follow. A POST gets 405 with an empty body and the allowed methods; a GET or
  // HEAD for a known document gets 200; an unknown path gets 404. Media paths are looked up in the
  // media folders and all others among the assets, so neither source stands in for the other.
  const std::string verb = text_of(method);
  if (verb != "GET" && verb != "HEAD") {
    status = 405;
    reason = L"Method Not Allowed";
    headers = "Allow: GET, HEAD";
  } else if (std::optional<shared::ServedDocument> document =
                 shared::is_media_path(*path) ? shared::serve_media(options_.media, *path)
                                              : shared::serve_document(options_.assets, *path)) {
    headers = "Content-Type: " + document->mime_type +
              "\nContent-Security-Policy: " + document->content_security_policy +
              "\nX-Content-Type-Options: nosniff\nCache-Control: no-store";
    // A HEAD request gets the same status and headers as a GET but no content, so `body` stays
    // empty and no stream is made below.
    if (verb == "GET") body = std::move(document->bytes);
  } else {
    status = 404;
    reason = L"Not Found";
    headers = "Content-Type: text/plain; charset=utf-8\nX-Content-Type-Options: nosniff";
    body = "Not found: " + *path;
  }
  IStream* stream = nullptr;
  if (!body.empty()) {
    // The stream takes its own copy of the bytes, so `body` may go out of scope while the response
    // is still being read.
    stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                 static_cast<UINT>(body.size()));
    if (stream == nullptr) return E_OUTOFMEMORY;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT made = VYN_COM_CALL(environment_, CreateWebResourceResponse, stream, status, reason,
                                    wide(headers).c_str(), response.put());
  // Gives up only this function's reference, whether or not the response was made; a response that
  // was made holds its own on the stream.
  if (stream != nullptr) stream->Release();
  if (FAILED(made) || !response) return S_OK;
  (void)VYN_COM_CALL(args, put_Response, response.get());
  return S_OK;
}

// --- Navigation ------------------------------------------------------------------------

HRESULT InterfaceViews::decide_navigation(View& view,
                                          ICoreWebView2NavigationStartingEventArgs* args,
                                          Navigated navigated) {
  const bool top_level = navigated == Navigated::Document;
  CoTaskString uri_text;
  // Starts as FALSE so that a failed query counts as not asked for by the user, and nothing is
  // opened outside.
  BOOL by_user = FALSE;
  (void)VYN_COM_CALL(args, get_Uri, uri_text.put());
  (void)VYN_COM_CALL(args, get_IsUserInitiated, &by_user);
  const std::string uri = text_of(uri_text);
  if (shared::is_under_origin(uri, kOrigin)) {
    // A new document: replies meant for the old one are not delivered to it.
    if (top_level) ++view.document;
    return S_OK;
  }
  // Everything else leaves the interface: never inside a view. A link the
  // user followed goes to the default program, for web and mail addresses only.
  (void)VYN_COM_CALL(args, put_Cancel, TRUE);
  // All three conditions must hold. A mail link the user clicks in the page is cancelled here and
  // opened by the default program; the same address set by a script, or loaded in a frame, is only
  // cancelled.
  if (top_level && by_user && shared::may_open_externally(uri)) open_later(uri);
  return S_OK;
}

HRESULT InterfaceViews::decide_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // No pop-up ever becomes a window of its own.
  (void)VYN_COM_CALL(args, put_Handled, TRUE);
  CoTaskString uri_text;
  BOOL by_user = FALSE;
  (void)VYN_COM_CALL(args, get_Uri, uri_text.put());
  (void)VYN_COM_CALL(args, get_IsUserInitiated, &by_user);
  const std::string uri = text_of(uri_text);
  // An address under the program's own origin is dropped rather than opened, so a page cannot send
  // the interface itself to the default browser.
  if (by_user && !shared::is_under_origin(uri, kOrigin) && shared::may_open_externally(uri)) {
    open_later(uri);
  }
  return S_OK;
}

void InterfaceViews::open_later(std::string uri) {
  // Not from inside the view's own callback: the default program may take
  // its time to start.
  std::weak_ptr<bool> alive = alive_;
  options_.post_to_main([this, alive, uri = std::move(uri)] {
    if (alive.lock()) options_.open_externally(uri);
  });
}

// --- Process failures -------------------------------------------------------------------

HRESULT InterfaceViews::process_failed(View& view, ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(VYN_COM_CALL(args, get_ProcessFailedKind, &kind))) return S_OK;
  // Handled on the next turn of the loop, not inside the view's own
  // callback: a restart closes the view that is calling.
  std::weak_ptr<bool> alive = alive_;
  const std::string label = view.label;
  const uint64_t serial = view.serial;
  const uint64_t generation = view.generation;
  switch (kind) {
    // A view made under an earlier environment is ignored here. Those of the current one may each
    // queue a restart, and the generation check in schedule_restart lets only the first go
    // through.
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // Every view hears of it; the first one restarts them all.
      if (generation == generation_) schedule_restart("The WebView2 browser process ended");
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      options_.post_to_main([this, alive, label, serial, kind] {
        if (!alive.lock()) return;
        // Looked up again because the view may have been detached, replaced or closed by a restart
        // since the failure. Without a web view there is nothing to reload; a controller made
        // later navigates by itself in configure().
        View* current = find(label);
        if (current == nullptr || current->serial != serial || !current->webview) return;
        options_.report("[vyn] The page process of the " + label + " window " +
                        (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                             ? "ended"
                             : "stopped responding") +
                        "; reloading");
        // Goes to the entry page, not to the address that was showing. The navigation raises
        // `document`, so answers to calls from the lost page are dropped.
        navigate(*current);
      });
      break;
    default:
      // The browser replaces a failed GPU or helper process by itself.
      break;
  }
  return S_OK;
}

// --- The bridge --------------------------------------------------------------------------

HRESULT InterfaceViews::receive(View& view, ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString source;
  (void)VYN_COM_CALL(args, get_Source, source.put());
  CoTaskString json;
  if (FAILED(VYN_COM_CALL(args, get_WebMessageAsJson, json.put()))) return S_OK;
  // The label and the current document number identify the caller. The endpoint hands them back to
  // answer(), which uses the number to tell whether the same page is still there.
  endpoint_.receive({view.label, view.document}, text_of(source), text_of(json));
  return S_OK;
}

void InterfaceViews::set_command_runner(CommandRunner runner) {
  endpoint_.set_command_runner(std::move(runner));
}

void InterfaceViews::answer(const shared::BridgeEndpoint::Caller& caller, const std::string& text) {
  // A call received in document 1 carries mark 1. If the page is reloaded before the reply is
  // ready, `document` becomes 2 and the reply is dropped. A label detached meanwhile is not found
  // and ends the same way.
  View* view = find(caller.label);
  // A page loaded since the call was made would take another call's answer.
  if (view == nullptr || view->document != caller.mark) return;
  post_message_text(*view, text);
}

void InterfaceViews::post_message(View& view, const Json& message) {
  // Compact output on one line. With the replace handler, invalid UTF-8 in a string becomes the
  // replacement character instead of making dump() throw.
  post_message_text(view, message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void InterfaceViews::post_message_text(View& view, const std::string& message) {
  // A message for a view that is still being made or has been closed is dropped, not kept for
  // later.
  if (!view.webview) return;
  const std::wstring text = wide(message);
  (void)VYN_COM_CALL(view.webview, PostWebMessageAsJson, text.c_str());
}

void InterfaceViews::emit(std::string_view event, const CompactJson& payload) {
  // Serialised once, on the emitting thread; delivered in emission order.
  std::wstring text = wide(shared::event_message_text(event, payload));
  std::weak_ptr<bool> alive = alive_;
  // `views_` is read only inside the task, on the main thread, since emit() may run on another.
  // The views are those attached when the task runs, not when the event was emitted, and one
  // without a web view misses the event.
  options_.post_to_main([this, alive, text = std::move(text)] {
    if (!alive.lock()) return;
    for (auto& [label, view] : views_) {
      if (view->webview) (void)VYN_COM_CALL(view->webview, PostWebMessageAsJson, text.c_str());
    }
  });
}

// --- Window changes ----------------------------------------------------------------------

void InterfaceViews::fit(std::string_view label) {
  View* view = find(label);
  if (view == nullptr || !view->controller) return;
  RECT bounds{};
  ::GetClientRect(view->parent, &bounds);
  (void)VYN_COM_CALL(view->controller, put_Bounds, bounds);
}

void InterfaceViews::parent_moved(std::string_view label) {
  View* view = find(label);
  if (view != nullptr && view->controller) {
    (void)VYN_COM_CALL(view->controller, NotifyParentWindowPositionChanged);
  }
}

void InterfaceViews::window_state_changed(std::string_view label, bool maximized) {
  if (View* view = find(label)) post_message(*view, shared::resize_message(maximized));
}

void InterfaceViews::set_visible(std::string_view label, bool visible) {
  View* view = find(label);
  if (view == nullptr) return;
  // Stored even when there is no controller yet; configure() applies it when one arrives, so a
  // window hidden early, or before a restart, stays hidden.
  view->visible = visible;
  if (view->controller) (void)VYN_COM_CALL(view->controller, put_IsVisible, visible ? TRUE : FALSE);
}

void InterfaceViews::focus(std::string_view label) {
  View* view = find(label);
  // A request made before the controller exists is not remembered, unlike visibility, so focus has
  // to be asked for again later.
  if (view != nullptr && view->controller) {
    (void)VYN_COM_CALL(view->controller, MoveFocus, COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
}

int InterfaceViews::ready_views() const {
  int ready = 0;
  // Counts from the start of a document, not from the end of its loading. A view closed for a
  // restart drops out until its new web view exists.
  for (const auto& [label, view] : views_) ready += view->webview && view->document > 0 ? 1 : 0;
  return ready;
}

}  // namespace vyn::win32::webview2
