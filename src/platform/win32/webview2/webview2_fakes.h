// In-process stand-ins for the WebView2 objects, for tests of this
// program's use of them: they record what is asked of them and let a test
// raise the runtime's callbacks. Only the slots this program calls are
// filled; a call to any other slot crashes the test, which is what it
// should do. Every fake counts itself, so a test can tell that each one
// was released as often as it was referenced.
// Thread-compatible: one test thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/win32/webview2/com.h"

namespace vyn::win32::webview2::fakes {

// Fakes alive now (made and not yet released to zero).
int live_fakes();

// A fake COM object: its reference count and the interfaces it answers.
class FakeObject {
 public:
  FakeObject();
  virtual ~FakeObject();
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  ULONG add_ref() { return ++references_; }
  ULONG release();
  HRESULT query(REFIID iid, void** out);
  ULONG references() const { return references_; }

 protected:
  // The face answering `iid`, or null.
  virtual void* face(REFIID iid) = 0;

 private:
  ULONG references_ = 1;
};

// One interface of a fake: the vtable pointer where COM expects it, then the owner.
template <typename Interface, typename Owner>
struct Face {
  const typename Interface::Vtbl* vtbl;
  Owner* owner;
  Interface* get() { return reinterpret_cast<Interface*>(this); }
  static Owner& of(Interface* object) { return *reinterpret_cast<Face*>(object)->owner; }
};

template <typename Interface, typename Owner>
HRESULT STDMETHODCALLTYPE slot_query(Interface* object, REFIID iid, void** out) {
  return Face<Interface, Owner>::of(object).query(iid, out);
}
template <typename Interface, typename Owner>
ULONG STDMETHODCALLTYPE slot_add_ref(Interface* object) {
  return Face<Interface, Owner>::of(object).add_ref();
}
template <typename Interface, typename Owner>
ULONG STDMETHODCALLTYPE slot_release(Interface* object) {
  return Face<Interface, Owner>::of(object).release();
}

// Makes a fake with one reference, held by the returned pointer.
template <typename Fake, typename... Args>
Fake* make(Args&&... args) {
  return new Fake(std::forward<Args>(args)...);
}

// A string as COM hands it out.
LPWSTR co_task_string(std::wstring_view text);

class FakeSettings final : public FakeObject {
 public:
  explicit FakeSettings(int version = 5);
  std::map<std::string, BOOL> values;  // "IsZoomControlEnabled" → FALSE, …
  ICoreWebView2Settings* settings() { return settings_.get(); }

 private:
  void* face(REFIID iid) override;
  int version_;
  Face<ICoreWebView2Settings, FakeSettings> settings_;
  Face<ICoreWebView2Settings3, FakeSettings> settings3_;
  Face<ICoreWebView2Settings4, FakeSettings> settings4_;
  Face<ICoreWebView2Settings5, FakeSettings> settings5_;
};

class FakeWebView final : public FakeObject {
 public:
  explicit FakeWebView(int settings_version = 5);
  ~FakeWebView() override;
  ICoreWebView2* get() { return face_.get(); }

  FakeSettings* settings;
  std::vector<std::string> navigations;
  std::vector<Json> posted;  // the web messages, parsed
  std::vector<std::wstring> scripts;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  // The order in which things were asked of the view ("add_WebResourceRequested", "Navigate", …).
  std::vector<std::string> calls;
  ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> script_completion;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> web_message_received;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission_requested;

  // Finishes the bridge script's registration, as the runtime does later.
  void complete_script(HRESULT result = S_OK);
  // Raises the view's events as the runtime would; the answers are returned.
  struct NavigationDecision {
    bool cancelled;
  };
  NavigationDecision start_navigation(const std::string& uri, bool by_user, bool frame = false);
  bool request_new_window(const std::string& uri, bool by_user);  // handled?
  void receive(const Json& message, const std::string& source);
  void fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  COREWEBVIEW2_PERMISSION_STATE request_permission();
  void drop_handlers();  // as Close does

 private:
  void* face(REFIID iid) override;
  Face<ICoreWebView2, FakeWebView> face_;
};

class FakeController final : public FakeObject {
 public:
  explicit FakeController(FakeWebView* webview);
  ~FakeController() override;
  ICoreWebView2Controller* get() { return controller_.get(); }

  FakeWebView* webview;  // one reference, held here
  std::optional<RECT> bounds;
  std::optional<BOOL> visible;
  std::optional<COREWEBVIEW2_COLOR> background;
  int focus_moves = 0;
  int parent_moves = 0;
  bool closed = false;

 private:
  void* face(REFIID iid) override;
  Face<ICoreWebView2Controller, FakeController> controller_;
  Face<ICoreWebView2Controller2, FakeController> controller2_;
};

struct ServedResponse {
  int status = 0;
  std::string reason;
  std::string headers;
  std::optional<std::string> body;  // nullopt: no content stream
};

class FakeEnvironment final : public FakeObject {
 public:
  FakeEnvironment();
  ~FakeEnvironment() override;
  ICoreWebView2Environment* get() { return face_.get(); }

  struct PendingController {
    HWND parent;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler;
  };
  std::vector<PendingController> pending;
  std::vector<FakeController*> controllers;  // every one made, each with one reference held here
  int settings_version = 5;
  // False: the object does not answer the environment's interface id, as
  // an incompatible runtime's would not.
  bool answers_environment = true;

  // Completes the oldest pending controller request with a new controller
  // (or with `result` alone when it is a failure). Returns the controller.
  FakeController* complete_controller(HRESULT result = S_OK);

  // Asks the view's resource handler for `uri` as the runtime would.
  std::optional<ServedResponse> request(FakeWebView& view, const std::string& uri,
                                        const std::string& method = "GET");

 private:
  friend struct EnvironmentSlots;
  void* face(REFIID iid) override;
  Face<ICoreWebView2Environment, FakeEnvironment> face_;
};

}  // namespace vyn::win32::webview2::fakes
