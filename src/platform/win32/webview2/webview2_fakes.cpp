/*
 * Hand-builds COM objects that take the place of the WebView2 runtime in tests. Each object holds
 * one Face per interface, and the vtable slots follow the owner pointer in that Face back to the
 * object, where calls are recorded in plain fields or queued. A test drives the other direction:
 * FakeEnvironment turns a queued request into a controller that owns a view, which owns its
 * settings, and the view then raises events on the handlers it was given. Each event makes an
 * argument object, invokes the handler synchronously, reads the answer out of the object and drops
 * its reference. Reference counts live in FakeObject, and g_live counts all objects together.
 * FakeEnvironment's settings_version is read when a controller request completes, so it has to be
 * set before that.
 */
#include "platform/win32/webview2/webview2_fakes.h"

#include <cstring>

#include "platform/win32/wide_text.h"

namespace vyn::win32::webview2::fakes {
namespace {

// Changed only by FakeObject's constructor and destructor, so event arguments, requests and
// responses count here as well as the larger fakes. It is a plain int, which suffices for a single
// test thread.
int g_live = 0;

// Copies the whole stream, whatever position it was left at. A stream that has just been written
// usually stands at its end, so without the Seek the first Read would return nothing.
std::string read_stream(IStream* stream) {
  std::string bytes;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char buffer[4096];
  ULONG read = 0;
  // A short read does not end the loop, only a failed or empty one does. A stream of 5000 bytes
  // gives 4096, then 904, then 0, which stops it. The zero check is needed because Read reports
  // success at the end of the stream too.
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

// --- Event arguments ------------------------------------------------------------------

class NavigationArgs final : public FakeObject {
 public:
  NavigationArgs(std::string uri, bool by_user) : uri(std::move(uri)), by_user(by_user) {}
  ICoreWebView2NavigationStartingEventArgs* get() { return face_.get(); }
  std::string uri;
  bool by_user;
  // Stays FALSE unless the handler calls put_Cancel, so a navigation that nobody objects to goes
  // ahead.
  BOOL cancel = FALSE;

 private:
  using Self = NavigationArgs;
  using I = ICoreWebView2NavigationStartingEventArgs;
  // IUnknown and the event's own interface share one face, so a query for either gives the same
  // pointer. For other ids the null makes FakeObject::query answer E_NOINTERFACE.
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  // One constant table serves every instance; the slots find their object through Face::of(self).
  // Lambdas without captures convert to the plain function pointers that a vtable needs. Strings
  // go out as fresh copies from co_task_string, so the caller frees its copy and the field here is
  // untouched.
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .get_Uri = [](I* self, LPWSTR* uri) -> HRESULT {
        *uri = co_task_string(wide(Face<I, Self>::of(self).uri));
        return S_OK;
      },
      .get_IsUserInitiated = [](I* self, BOOL* value) -> HRESULT {
        *value = Face<I, Self>::of(self).by_user ? TRUE : FALSE;
        return S_OK;
      },
      .put_Cancel = [](I* self, BOOL cancel) -> HRESULT {
        Face<I, Self>::of(self).cancel = cancel;
        return S_OK;
      },
  };
  // The owner pointer is this object's own address. It stays valid because FakeObject can be
  // neither copied nor moved.
  Face<I, Self> face_{&kVtbl, this};
};

// Works like NavigationArgs, but the answer comes back through put_Handled;
// FakeWebView::request_new_window reads it after the handler returns.
class NewWindowArgs final : public FakeObject {
 public:
  NewWindowArgs(std::string uri, bool by_user) : uri(std::move(uri)), by_user(by_user) {}
  ICoreWebView2NewWindowRequestedEventArgs* get() { return face_.get(); }
  std::string uri;
  bool by_user;
  BOOL handled = FALSE;

 private:
  using Self = NewWindowArgs;
  using I = ICoreWebView2NewWindowRequestedEventArgs;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .get_Uri = [](I* self, LPWSTR* uri) -> HRESULT {
        *uri = co_task_string(wide(Face<I, Self>::of(self).uri));
        return S_OK;
      },
      .put_Handled = [](I* self, BOOL handled) -> HRESULT {
        Face<I, Self>::of(self).handled = handled;
        return S_OK;
      },
      .get_IsUserInitiated = [](I* self, BOOL* value) -> HRESULT {
        *value = Face<I, Self>::of(self).by_user ? TRUE : FALSE;
        return S_OK;
      },
  };
  Face<I, Self> face_{&kVtbl, this};
};

// Carries input only: the handler reads the message and its source, and there is no slot through
// which it could answer.
class MessageArgs final : public FakeObject {
 public:
  MessageArgs(std::string json, std::string source)
      : json(std::move(json)), source(std::move(source)) {}
  ICoreWebView2WebMessageReceivedEventArgs* get() { return face_.get(); }
  std::string json;
  std::string source;

 private:
  using Self = MessageArgs;
  using I = ICoreWebView2WebMessageReceivedEventArgs;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .get_Source = [](I* self, LPWSTR* source) -> HRESULT {
        *source = co_task_string(wide(Face<I, Self>::of(self).source));
        return S_OK;
      },
      .get_WebMessageAsJson = [](I* self, LPWSTR* json) -> HRESULT {
        *json = co_task_string(wide(Face<I, Self>::of(self).json));
        return S_OK;
      },
  };
  Face<I, Self> face_{&kVtbl, this};
};

// Hands the handler the failure kind that the test chose. The kind is a plain enum, so nothing is
// allocated for the caller to free.
class ProcessFailedArgs final : public FakeObject {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind(kind) {}
  ICoreWebView2ProcessFailedEventArgs* get() { return face_.get(); }
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;

 private:
  using Self = ProcessFailedArgs;
  using I = ICoreWebView2ProcessFailedEventArgs;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .get_ProcessFailedKind = [](I* self, COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
        *kind = Face<I, Self>::of(self).kind;
        return S_OK;
      },
  };
  Face<I, Self> face_{&kVtbl, this};
};

class PermissionArgs final : public FakeObject {
 public:
  ICoreWebView2PermissionRequestedEventArgs* get() { return face_.get(); }
  // The value request_permission returns when no handler is registered, or when the handler leaves
  // the state alone.
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

 private:
  using Self = PermissionArgs;
  using I = ICoreWebView2PermissionRequestedEventArgs;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .put_State = [](I* self, COREWEBVIEW2_PERMISSION_STATE state) -> HRESULT {
        Face<I, Self>::of(self).state = state;
        return S_OK;
      },
  };
  Face<I, Self> face_{&kVtbl, this};
};

// Its first reference belongs to the ResourceArgs it is passed to. A handler that fetches it
// through get_Request gets a further reference of its own.
class Request final : public FakeObject {
 public:
  Request(std::string uri, std::string method) : uri(std::move(uri)), method(std::move(method)) {}
  ICoreWebView2WebResourceRequest* get() { return face_.get(); }
  std::string uri;
  std::string method;

 private:
  using Self = Request;
  using I = ICoreWebView2WebResourceRequest;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .get_Uri = [](I* self, LPWSTR* uri) -> HRESULT {
        *uri = co_task_string(wide(Face<I, Self>::of(self).uri));
        return S_OK;
      },
      .get_Method = [](I* self, LPWSTR* method) -> HRESULT {
        *method = co_task_string(wide(Face<I, Self>::of(self).method));
        return S_OK;
      },
  };
  Face<I, Self> face_{&kVtbl, this};
};

// Has no slots beyond the IUnknown ones because the program only passes a response along.
// FakeEnvironment::request reads `served` directly from the object.
class Response final : public FakeObject {
 public:
  explicit Response(ServedResponse served) : served(std::move(served)) {}
  ICoreWebView2WebResourceResponse* get() { return face_.get(); }
  ServedResponse served;

 private:
  using Self = Response;
  using I = ICoreWebView2WebResourceResponse;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
  };
  Face<I, Self> face_{&kVtbl, this};
};

class ResourceArgs final : public FakeObject {
 public:
  // Takes over the caller's reference to the request without adding one; the destructor gives it
  // back. The caller must not release the request itself.
  explicit ResourceArgs(Request* request) : request(request) {}
  ~ResourceArgs() override {
    request->release();
    // Null when the handler never called put_Response. Otherwise this drops the reference that
    // put_Response added, not the one the handler got when it created the response.
    if (response != nullptr) response->release();
  }
  ICoreWebView2WebResourceRequestedEventArgs* get() { return face_.get(); }
  Request* request;
  Response* response = nullptr;

 private:
  using Self = ResourceArgs;
  using I = ICoreWebView2WebResourceRequestedEventArgs;
  void* face(REFIID iid) override {
    return iid == I::kIid || iid == kIidUnknown ? face_.get() : nullptr;
  }
  static constexpr I::Vtbl kVtbl{
      .QueryInterface = &slot_query<I, Self>,
      .AddRef = &slot_add_ref<I, Self>,
      .Release = &slot_release<I, Self>,
      .get_Request = [](I* self, ICoreWebView2WebResourceRequest** request) -> HRESULT {
        Request* held = Face<I, Self>::of(self).request;
        // A COM getter returns a reference that the caller must release. Without this add_ref, the
        // handler's release would use up the reference held by these arguments, and the destructor
        // would release a freed object.
        held->add_ref();
        *request = held->get();
        return S_OK;
      },
      .put_Response = [](I* self, ICoreWebView2WebResourceResponse* response) -> HRESULT {
        Self& args = Face<I, Self>::of(self);
        // Only responses made by the fake environment are accepted.
        Response& made = Face<ICoreWebView2WebResourceResponse, Response>::of(response);
        // The new reference is taken before the old one is dropped, so setting the same response
        // twice cannot free it in between. The handler keeps its own reference and still has to
        // release it.
        made.add_ref();
        if (args.response != nullptr) args.response->release();
        args.response = &made;
        return S_OK;
      },
  };
  Face<I, Self> face_{&kVtbl, this};
};

}  // namespace

// --- FakeObject -------------------------------------------------------------------------

int live_fakes() { return g_live; }

FakeObject::FakeObject() { ++g_live; }
FakeObject::~FakeObject() { --g_live; }

// The count is copied to a local first because the member is gone once the object has been
// deleted. The virtual destructor makes the delete run the derived class's cleanup, which releases
// whatever that fake holds.
ULONG FakeObject::release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Shared by the QueryInterface slots of all fakes. A hit adds a reference that the caller must
// release; a miss stores null and leaves the count alone, as COM requires.
HRESULT FakeObject::query(REFIID iid, void** out) {
  void* found = face(iid);
  if (found == nullptr) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  add_ref();
  *out = found;
  return S_OK;
}

// The copy comes from the COM task allocator because the receiver frees it with CoTaskMemFree;
// memory from new or malloc would not match that. A string_view need not end in a terminator, so
// one more character is allocated and written: "abc" takes four wide characters.
LPWSTR co_task_string(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

// --- FakeSettings ----------------------------------------------------------------------

namespace {

template <typename I>
struct SettingsSlots {
  using Self = FakeSettings;
  // All settings faces write into the same map, so a test finds a value by name whichever
  // interface the program used. A repeated put overwrites the earlier value, and a name absent
  // from the map was never set.
  static HRESULT set(I* self, const char* name, BOOL value) {
    Face<I, Self>::of(self).values[name] = value;
    return S_OK;
  }
};

// Fills one slot and uses the same token as the map key, so the two cannot drift apart: VYN_PUT(I,
// IsScriptEnabled) sets .put_IsScriptEnabled and stores under "IsScriptEnabled".
#define VYN_PUT(I, name)                              \
  .put_##name = [](I* self, BOOL value) -> HRESULT {  \
    return SettingsSlots<I>::set(self, #name, value); \
  }

// The puts that all four settings interfaces have, repeated per interface because each slot takes
// a self pointer of its own type. C++ wants designated initializers in declaration order, so keep
// this order in step with the Vtbl structs and put later additions after the macro.
#define VYN_BASE_PUTS(I)                                                          \
  VYN_PUT(I, IsScriptEnabled), VYN_PUT(I, IsWebMessageEnabled),                   \
      VYN_PUT(I, AreDefaultScriptDialogsEnabled), VYN_PUT(I, IsStatusBarEnabled), \
      VYN_PUT(I, AreDevToolsEnabled), VYN_PUT(I, AreDefaultContextMenusEnabled),  \
      VYN_PUT(I, AreHostObjectsAllowed), VYN_PUT(I, IsZoomControlEnabled),        \
      VYN_PUT(I, IsBuiltInErrorPageEnabled)

constexpr ICoreWebView2SettingsVtbl kSettingsVtbl{
    .QueryInterface = &slot_query<ICoreWebView2Settings, FakeSettings>,
    .AddRef = &slot_add_ref<ICoreWebView2Settings, FakeSettings>,
    .Release = &slot_release<ICoreWebView2Settings, FakeSettings>,
    VYN_BASE_PUTS(ICoreWebView2Settings),
};
constexpr ICoreWebView2Settings3Vtbl kSettings3Vtbl{
    .QueryInterface = &slot_query<ICoreWebView2Settings3, FakeSettings>,
    .AddRef = &slot_add_ref<ICoreWebView2Settings3, FakeSettings>,
    .Release = &slot_release<ICoreWebView2Settings3, FakeSettings>,
    VYN_BASE_PUTS(ICoreWebView2Settings3),
    VYN_PUT(ICoreWebView2Settings3, AreBrowserAcceleratorKeysEnabled),
};
constexpr ICoreWebView2Settings4Vtbl kSettings4Vtbl{
    .QueryInterface = &slot_query<ICoreWebView2Settings4, FakeSettings>,
    .AddRef = &slot_add_ref<ICoreWebView2Settings4, FakeSettings>,
    .Release = &slot_release<ICoreWebView2Settings4, FakeSettings>,
    VYN_BASE_PUTS(ICoreWebView2Settings4),
    VYN_PUT(ICoreWebView2Settings4, AreBrowserAcceleratorKeysEnabled),
    VYN_PUT(ICoreWebView2Settings4, IsPasswordAutosaveEnabled),
    VYN_PUT(ICoreWebView2Settings4, IsGeneralAutofillEnabled),
};
constexpr ICoreWebView2Settings5Vtbl kSettings5Vtbl{
    .QueryInterface = &slot_query<ICoreWebView2Settings5, FakeSettings>,
    .AddRef = &slot_add_ref<ICoreWebView2Settings5, FakeSettings>,
    .Release = &slot_release<ICoreWebView2Settings5, FakeSettings>,
    VYN_BASE_PUTS(ICoreWebView2Settings5),
    VYN_PUT(ICoreWebView2Settings5, AreBrowserAcceleratorKeysEnabled),
    VYN_PUT(ICoreWebView2Settings5, IsPasswordAutosaveEnabled),
    VYN_PUT(ICoreWebView2Settings5, IsGeneralAutofillEnabled),
    VYN_PUT(ICoreWebView2Settings5, IsPinchZoomEnabled),
};
#undef VYN_BASE_PUTS
#undef VYN_PUT

}  // namespace

// The version only limits what QueryInterface answers. All four faces are always built, and
// settings() returns the base face without consulting it.
FakeSettings::FakeSettings(int version)
    : version_(version),
      settings_{&kSettingsVtbl, this},
      settings3_{&kSettings3Vtbl, this},
      settings4_{&kSettings4Vtbl, this},
      settings5_{&kSettings5Vtbl, this} {}

// Each version also answers the interfaces below it: version 4 gives the base, Settings3 and
// Settings4 but refuses Settings5. Versions below 3 answer only the base and IUnknown. IUnknown
// always yields the base face, since COM compares objects by that pointer.
void* FakeSettings::face(REFIID iid) {
  if (iid == kIidUnknown || iid == ICoreWebView2Settings::kIid) return settings_.get();
  if (iid == ICoreWebView2Settings3::kIid && version_ >= 3) return settings3_.get();
  if (iid == ICoreWebView2Settings4::kIid && version_ >= 4) return settings4_.get();
  if (iid == ICoreWebView2Settings5::kIid && version_ >= 5) return settings5_.get();
  return nullptr;
}

// --- FakeWebView -----------------------------------------------------------------------

namespace {

using WebViewFace = Face<ICoreWebView2, FakeWebView>;

// Common body of the add_ event slots; `slot` names the view member that holds the handler. There
// is one place per event, so a second registration replaces the first.
template <typename Handler>
HRESULT keep(ICoreWebView2* self, const char* call, ComPtr<Handler> FakeWebView::*slot,
             Handler* handler, EventRegistrationToken* token) {
  FakeWebView& view = WebViewFace::of(self);
  view.calls.push_back(call);
  view.*slot = ComPtr<Handler>::share(handler);
  // The token is the length of the call log after this entry: with two calls logged before, it is
  // 3. Tokens therefore differ within a view as long as the log is not shortened.
  token->value = static_cast<int64_t>(view.calls.size());
  return S_OK;
}

constexpr ICoreWebView2Vtbl kWebViewVtbl{
    .QueryInterface = &slot_query<ICoreWebView2, FakeWebView>,
    .AddRef = &slot_add_ref<ICoreWebView2, FakeWebView>,
    .Release = &slot_release<ICoreWebView2, FakeWebView>,
    .get_Settings = [](ICoreWebView2* self, ICoreWebView2Settings** settings) -> HRESULT {
      FakeSettings* held = WebViewFace::of(self).settings;
      // This reference is for the caller. The view keeps its own until its destructor releases it.
      held->add_ref();
      *settings = held->settings();
      return S_OK;
    },
    .Navigate = [](ICoreWebView2* self, LPCWSTR uri) -> HRESULT {
      FakeWebView& view = WebViewFace::of(self);
      view.calls.push_back("Navigate");
      view.navigations.push_back(narrow(uri));
      return S_OK;
    },
    .add_NavigationStarting = [](ICoreWebView2* self,
                                 ICoreWebView2NavigationStartingEventHandler* handler,
                                 EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_NavigationStarting", &FakeWebView::navigation_starting, handler,
                  token);
    },
    .add_FrameNavigationStarting = [](ICoreWebView2* self,
                                      ICoreWebView2NavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_FrameNavigationStarting", &FakeWebView::frame_navigation_starting,
                  handler, token);
    },
    .add_PermissionRequested = [](ICoreWebView2* self,
                                  ICoreWebView2PermissionRequestedEventHandler* handler,
                                  EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_PermissionRequested", &FakeWebView::permission_requested, handler,
                  token);
    },
    .add_ProcessFailed = [](ICoreWebView2* self, ICoreWebView2ProcessFailedEventHandler* handler,
                            EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_ProcessFailed", &FakeWebView::process_failed, handler, token);
    },
    .AddScriptToExecuteOnDocumentCreated =
        [](ICoreWebView2* self, LPCWSTR script,
           ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
      FakeWebView& view = WebViewFace::of(self);
      view.calls.push_back("AddScriptToExecuteOnDocumentCreated");
      view.scripts.emplace_back(script);
      // Every script is kept in `scripts`, but only the latest completion handler is. Nothing is
      // invoked here; the program stays waiting until the test calls complete_script.
      view.script_completion =
          ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
      return S_OK;
    },
    .PostWebMessageAsJson = [](ICoreWebView2* self, LPCWSTR json) -> HRESULT {
      // Messages go to `posted` and not to `calls`, so the log does not show where a post fell
      // among the other calls.
      FakeWebView& view = WebViewFace::of(self);
      view.posted.push_back(Json::parse(narrow(json)));
      return S_OK;
    },
    .add_WebMessageReceived = [](ICoreWebView2* self,
                                 ICoreWebView2WebMessageReceivedEventHandler* handler,
                                 EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_WebMessageReceived", &FakeWebView::web_message_received, handler,
                  token);
    },
    .add_NewWindowRequested = [](ICoreWebView2* self,
                                 ICoreWebView2NewWindowRequestedEventHandler* handler,
                                 EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_NewWindowRequested", &FakeWebView::new_window_requested, handler,
                  token);
    },
    .add_WebResourceRequested = [](ICoreWebView2* self,
                                   ICoreWebView2WebResourceRequestedEventHandler* handler,
                                   EventRegistrationToken* token) -> HRESULT {
      return keep(self, "add_WebResourceRequested", &FakeWebView::web_resource_requested, handler,
                  token);
    },
    .AddWebResourceRequestedFilter = [](ICoreWebView2* self, LPCWSTR uri,
                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
      FakeWebView& view = WebViewFace::of(self);
      view.calls.push_back("AddWebResourceRequestedFilter");
      view.filters.emplace_back(uri, context);
      return S_OK;
    },
};

}  // namespace

// make returns the settings with one reference, which the view owns from here on.
FakeWebView::FakeWebView(int settings_version)
    : settings(make<FakeSettings>(settings_version)), face_{&kWebViewVtbl, this} {}

// Handlers go first, so anything their release sets off still finds the settings alive.
FakeWebView::~FakeWebView() {
  drop_handlers();
  settings->release();
}

void* FakeWebView::face(REFIID iid) {
  return iid == kIidUnknown || iid == ICoreWebView2::kIid ? face_.get() : nullptr;
}

// Also run by the controller's Close. A handler that holds a reference to the view would otherwise
// form a cycle that keeps both alive. Afterwards the raising methods find no handler and return
// their default answers.
void FakeWebView::drop_handlers() {
  script_completion.reset();
  navigation_starting.reset();
  frame_navigation_starting.reset();
  new_window_requested.reset();
  web_message_received.reset();
  web_resource_requested.reset();
  process_failed.reset();
  permission_requested.reset();
}

void FakeWebView::complete_script(HRESULT result) {
  // Taking the handler into a local keeps it alive through Invoke, even if the callback registers
  // another script or closes the controller, both of which overwrite or clear the member.
  auto handler = std::move(script_completion);
  if (handler) (void)VYN_COM_CALL(handler, Invoke, result, L"script-1");
}

// Frame and top-level navigations go to separate handlers, so `frame` decides which registration
// is tested. Without that handler the result is "not cancelled". This only asks the handler;
// nothing is added to `navigations`, which holds the program's own Navigate calls.
FakeWebView::NavigationDecision FakeWebView::start_navigation(const std::string& uri, bool by_user,
                                                              bool frame) {
  auto* args = make<NavigationArgs>(uri, by_user);
  auto& handler = frame ? frame_navigation_starting : navigation_starting;
  if (handler) (void)VYN_COM_CALL(handler, Invoke, get(), args->get());
  // Read before the release below, which normally destroys the arguments. A BOOL may hold any
  // nonzero value for true, hence the comparison with FALSE. A decision the handler makes after
  // Invoke has returned is not seen.
  const NavigationDecision decision{args->cancel != FALSE};
  args->release();
  return decision;
}

bool FakeWebView::request_new_window(const std::string& uri, bool by_user) {
  auto* args = make<NewWindowArgs>(uri, by_user);
  if (new_window_requested) (void)VYN_COM_CALL(new_window_requested, Invoke, get(), args->get());
  const bool handled = args->handled != FALSE;
  args->release();
  return handled;
}

void FakeWebView::receive(const Json& message, const std::string& source) {
  auto* args = make<MessageArgs>(message.dump(), source);
  if (web_message_received) (void)VYN_COM_CALL(web_message_received, Invoke, get(), args->get());
  args->release();
}

void FakeWebView::fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  auto* args = make<ProcessFailedArgs>(kind);
  if (process_failed) (void)VYN_COM_CALL(process_failed, Invoke, get(), args->get());
  args->release();
}

COREWEBVIEW2_PERMISSION_STATE FakeWebView::request_permission() {
  auto* args = make<PermissionArgs>();
  if (permission_requested) (void)VYN_COM_CALL(permission_requested, Invoke, get(), args->get());
  const COREWEBVIEW2_PERMISSION_STATE state = args->state;
  args->release();
  return state;
}

// --- FakeController --------------------------------------------------------------------

namespace {

// Written once for both controller interfaces. Whichever face a call arrives through, `of` leads
// to the same FakeController, so its recorded state is shared.
template <typename I>
struct ControllerSlots {
  using Self = FakeController;
  static FakeController& of(I* self) { return Face<I, Self>::of(self); }
  // `bounds` is an optional, so a test can tell "never set" from a rectangle that was set to
  // zeros. The same holds for `visible` and `background`.
  static HRESULT put_bounds(I* self, RECT bounds) {
    of(self).bounds = bounds;
    return S_OK;
  }
  static HRESULT put_visible(I* self, BOOL visible) {
    of(self).visible = visible;
    return S_OK;
  }
  static HRESULT move_focus(I* self, COREWEBVIEW2_MOVE_FOCUS_REASON) {
    ++of(self).focus_moves;
    return S_OK;
  }
  static HRESULT parent_moved(I* self) {
    ++of(self).parent_moves;
    return S_OK;
  }
  // Marks the controller closed and empties the view's handlers, but keeps the view itself: its
  // reference is released only in the controller's destructor, so a test can still inspect the
  // view after Close.
  static HRESULT close(I* self) {
    FakeController& controller = of(self);
    controller.closed = true;
    // Closing releases the view's event handlers, as the runtime does.
    controller.webview->drop_handlers();
    return S_OK;
  }
  static HRESULT core(I* self, ICoreWebView2** webview) {
    FakeWebView* held = of(self).webview;
    held->add_ref();
    *webview = held->get();
    return S_OK;
  }
};

// Both tables need the same slots, each with its own interface type. Controller2 adds its
// background colour slot after the macro, in keeping with the declaration order.
#define VYN_CONTROLLER_FAKE_SLOTS(I)                                                              \
  .QueryInterface = &slot_query<I, FakeController>, .AddRef = &slot_add_ref<I, FakeController>,   \
  .Release = &slot_release<I, FakeController>, .put_IsVisible = &ControllerSlots<I>::put_visible, \
  .put_Bounds = &ControllerSlots<I>::put_bounds, .MoveFocus = &ControllerSlots<I>::move_focus,    \
  .NotifyParentWindowPositionChanged = &ControllerSlots<I>::parent_moved,                         \
  .Close = &ControllerSlots<I>::close, .get_CoreWebView2 = &ControllerSlots<I>::core

constexpr ICoreWebView2ControllerVtbl kControllerVtbl{
    VYN_CONTROLLER_FAKE_SLOTS(ICoreWebView2Controller),
};
constexpr ICoreWebView2Controller2Vtbl kController2Vtbl{
    VYN_CONTROLLER_FAKE_SLOTS(ICoreWebView2Controller2),
    .put_DefaultBackgroundColor = [](ICoreWebView2Controller2* self,
                                     COREWEBVIEW2_COLOR color) -> HRESULT {
      ControllerSlots<ICoreWebView2Controller2>::of(self).background = color;
      return S_OK;
    },
};
#undef VYN_CONTROLLER_FAKE_SLOTS

}  // namespace

// Takes over the reference the caller holds on the view, without adding one; the destructor
// releases it.
FakeController::FakeController(FakeWebView* webview)
    : webview(webview),
      controller_{&kControllerVtbl, this},
      controller2_{&kController2Vtbl, this} {}

FakeController::~FakeController() { webview->release(); }

void* FakeController::face(REFIID iid) {
  if (iid == kIidUnknown || iid == ICoreWebView2Controller::kIid) return controller_.get();
  if (iid == ICoreWebView2Controller2::kIid) return controller2_.get();
  return nullptr;
}

// --- FakeEnvironment -------------------------------------------------------------------

namespace {

using EnvironmentFace = Face<ICoreWebView2Environment, FakeEnvironment>;

}  // namespace

// Stands outside the anonymous namespace because FakeEnvironment's header names this struct as a
// friend; one declared inside would be a different type.
struct EnvironmentSlots {
  static HRESULT STDMETHODCALLTYPE
  create_controller(ICoreWebView2Environment* self, HWND parent,
                    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // Only queues the request, so the program sees creation as asynchronous. The shared handler
    // stays alive until complete_controller answers it or the environment is destroyed.
    EnvironmentFace::of(self).pending.push_back(
        {parent,
         ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler)});
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE create_response(ICoreWebView2Environment*, IStream* content,
                                                   int status, LPCWSTR reason, LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** response) {
    ServedResponse served{status, narrow(reason), narrow(headers), std::nullopt};
    // An empty stream gives an empty body, while no stream leaves it nullopt, so the two cases
    // stay distinct. The bytes are copied at once, so the response does not depend on the stream
    // afterwards. The new response's single reference goes to the caller.
    if (content != nullptr) served.body = read_stream(content);
    *response = make<Response>(std::move(served))->get();
    return S_OK;
  }
  static constexpr ICoreWebView2EnvironmentVtbl kVtbl{
      .QueryInterface = &slot_query<ICoreWebView2Environment, FakeEnvironment>,
      .AddRef = &slot_add_ref<ICoreWebView2Environment, FakeEnvironment>,
      .Release = &slot_release<ICoreWebView2Environment, FakeEnvironment>,
      .CreateCoreWebView2Controller = &create_controller,
      .CreateWebResourceResponse = &create_response,
  };
};

FakeEnvironment::FakeEnvironment() : face_{&EnvironmentSlots::kVtbl, this} {}

// Requests still waiting are dropped without their handlers being invoked. Each controller then
// loses the one reference held here; one that the program still references outlives the
// environment.
FakeEnvironment::~FakeEnvironment() {
  pending.clear();
  for (FakeController* controller : controllers) controller->release();
}

void* FakeEnvironment::face(REFIID iid) {
  // Only a query for the environment's own id is refused. IUnknown is still answered, and the
  // pointer from get() works regardless because it does not go through a query.
  if (iid == ICoreWebView2Environment::kIid && !answers_environment) return nullptr;
  return iid == kIidUnknown || iid == ICoreWebView2Environment::kIid ? face_.get() : nullptr;
}

// Answers requests in the order they were made and returns null if none is waiting or `result` is
// a failure. Any success code reaches the handler as S_OK. The returned pointer is borrowed: the
// environment holds the reference, so the test must not release it.
FakeController* FakeEnvironment::complete_controller(HRESULT result) {
  if (pending.empty()) return nullptr;
  // The request leaves the queue before its handler runs. A handler that asks for another
  // controller from within Invoke appends to `pending`, which could otherwise move the entry in
  // use.
  PendingController next = std::move(pending.front());
  pending.erase(pending.begin());
  if (FAILED(result)) {
    (void)VYN_COM_CALL(next.handler, Invoke, result, nullptr);
    return nullptr;
  }
  // Ownership passes down the line: the view's first reference goes to the controller, and the
  // controller's goes to `controllers`. A program that wants to keep the controller past the
  // callback has to add its own reference.
  auto* controller = make<FakeController>(make<FakeWebView>(settings_version));
  controllers.push_back(controller);
  (void)VYN_COM_CALL(next.handler, Invoke, S_OK, controller->get());
  return controller;
}

// Returns nullopt both when no handler is registered and when the handler sets no response. The
// view's recorded filters are not consulted, so the handler is asked for any uri.
std::optional<ServedResponse> FakeEnvironment::request(FakeWebView& view, const std::string& uri,
                                                       const std::string& method) {
  if (!view.web_resource_requested) return std::nullopt;
  auto* args = make<ResourceArgs>(make<Request>(uri, method));
  (void)VYN_COM_CALL(view.web_resource_requested, Invoke, view.get(), args->get());
  std::optional<ServedResponse> served;
  // Copied out while the arguments still hold the response; the release below may destroy both.
  if (args->response != nullptr) served = args->response->served;
  args->release();
  return served;
}

}  // namespace vyn::win32::webview2::fakes
