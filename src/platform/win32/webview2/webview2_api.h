// The WebView2 COM interfaces this program uses, declared from the public
// WebView2 API reference (no SDK header or loader is used). Each interface is
// a C-style vtable struct plus an interface struct holding the vtable
// pointer, so the slot layout can be checked at compile time: every slot's
// offset is asserted below against its index in the published listings.
// Interfaces this program only passes along, or receives and never calls,
// are declared opaque.
//
// The ids and slot orders follow the SDK's WebView2.idl (1.0.1343.22) and
// were checked against bindings written independently of it (the slot
// numbers of the AutoHotkey WebView2.ahk, the interface ids of
// WebView4Delphi's type library unit).
//
// Derived interfaces (ICoreWebView2Settings5 : ... : ICoreWebView2Settings)
// repeat their bases' slots in one flat vtable, as COM lays them out, so a
// call through any of them takes the interface's own type as `this`.
//
// Rules of use (COM's): every interface pointer received as an out parameter
// is owned by the receiver (released with Release, see ComPtr); strings
// returned through LPWSTR* are freed with CoTaskMemFree; every call happens
// on the thread that created the environment, a single-threaded apartment
// that runs a message loop.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace vyn::win32::webview2 {

// Written by an add_ slot through a pointer and given back by value to the matching remove_ slot.
// It identifies one registration of one event on one object, so a token has to be kept together
// with the object and the event it came from. Its 8-byte size is part of the calling convention.
struct EventRegistrationToken {
  int64_t value;
};

// The underlying type is fixed at 32 bits in these enums because their values cross the COM
// boundary, both by value and through pointers. Only the value that matches every kind of resource
// is named; it is what a filter for all requests passes.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int32_t {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};

// Received through get_ProcessFailedKind. As the underlying type is fixed, the variable can hold a
// number that is not listed here, for instance one added by a newer runtime, so a switch over it
// needs a branch for the rest.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int32_t {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  // The exit of a render process and the exit of the browser process call for different
  // recoveries: after the browser process has gone, the views that depended on it are closed and
  // must be created again, while a lost render process leaves the view's objects usable and can be
  // answered with a reload.
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};

// No kinds are named: the type exists to give get_PermissionKind a pointer of the right size. Any
// number the runtime stores can still be held and compared, because the underlying type is fixed.
enum COREWEBVIEW2_PERMISSION_KIND : int32_t {};

// The answer a permission handler gives through put_State. DEFAULT leaves the decision to the
// runtime's own behaviour, which may be to ask the user, so a handler that wants no prompt has to
// store ALLOW or DENY.
enum COREWEBVIEW2_PERMISSION_STATE : int32_t {
  COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
  COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
  COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};

// Passed to the controller's MoveFocus. The single value named is for focus moved by the program
// itself rather than by tabbing into the view.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int32_t {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// Needed only to spell the CapturePreview slot with an argument of the right size; without named
// formats a caller would have to add them here first.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int32_t {};

// Passed by value to put_DefaultBackgroundColor and filled through a pointer by its getter, so the
// order of the bytes matters. A comes first: {255, 0, 0, 0} sets A to 255 and the other three to
// 0. Code that lists the colour with A last would compile and give another colour.
struct COREWEBVIEW2_COLOR {
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};
// Four bytes without padding are what the callee reads from the argument; another size would
// change how the struct is passed.
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);

// Interfaces handed over or received but never called here.
struct ICoreWebView2Deferral;
// These stay incomplete types, so pointers to them can be stored and passed, but nothing can be
// called through them, not even Release. Code that needs a call on one has to declare its full
// vtable first, with its slots checked like the others below.
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2DevToolsProtocolEventReceiver;
// The handler types from here on appear only as parameters of slots that are kept for their
// position. Implementing one takes a VYN_HANDLER line with its interface id and the arguments of
// its Invoke, plus a layout check, and the removal of nothing here: a forward declaration may
// stand beside the definition.
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;

// Interfaces declared below.
struct ICoreWebView2;
// Declared ahead because the vtables refer to one another in circles: ICoreWebView2 takes a
// new-window handler, that handler's Invoke takes the event's arguments, and those arguments take
// an ICoreWebView2 again. Pointers to incomplete types are enough for the function signatures, so
// the definitions can follow in any order that puts each vtable before its interface.
struct ICoreWebView2Controller;
struct ICoreWebView2Controller2;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings3;
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// The interface id of IUnknown, which every interface answers.
inline constexpr GUID kIidUnknown{
    0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Declares one function pointer of a vtable, with the object itself as the explicit first
// argument. __VA_OPT__ adds the comma only when more arguments follow: Reload becomes a function
// of (ICoreWebView2*), Navigate one of (ICoreWebView2*, LPCWSTR uri). STDMETHODCALLTYPE must stay,
// since on 32-bit x86 it selects a calling convention other than the default.
#define VYN_COM_SLOT(Interface, name, ...) \
  HRESULT(STDMETHODCALLTYPE* name)(Interface * __VA_OPT__(, ) __VA_ARGS__)

// The three slots every COM vtable begins with, so this has to be the first line of each vtable.
// AddRef and Release are written out because they return a ULONG count, which VYN_COM_SLOT, with
// its HRESULT, cannot express.
#define VYN_UNKNOWN_SLOTS(Interface)                                      \
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Interface*, REFIID, void**); \
  ULONG(STDMETHODCALLTYPE* AddRef)(Interface*);                           \
  ULONG(STDMETHODCALLTYPE* Release)(Interface*)

// Defines the object as its callers see it: a single pointer to the vtable, with the id as a
// static member that takes no room in the object. A call reads p->lpVtbl->Reload(p). The matching
// Vtbl struct has to be defined before this is used, and no further data member may be added,
// because objects made by the runtime have only the vtable pointer at this place.
#define VYN_COM_INTERFACE(Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  struct Interface {                                                             \
    using Vtbl = Interface##Vtbl;                                                \
    static constexpr GUID kIid{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};    \
    const Interface##Vtbl* lpVtbl;                                               \
  }

// --- ICoreWebView2 ------------------------------------------------------------

struct ICoreWebView2Vtbl {
  // Takes indexes 0 to 2, so the first slot of the interface's own is 3. The order of the lines
  // below is the binary contract: a slot is found by its position and not by its name, so lines
  // may be neither sorted nor left out, even for methods that are not called.
  VYN_UNKNOWN_SLOTS(ICoreWebView2);
  // Gives the base settings interface. The later settings are reached from it with QueryInterface
  // and the kIid of the wanted version, and this call can fail on a runtime too old to have that
  // version.
  VYN_COM_SLOT(ICoreWebView2, get_Settings, ICoreWebView2Settings** settings);
  VYN_COM_SLOT(ICoreWebView2, get_Source, LPWSTR* uri);
  // Returns once the navigation has been requested; its progress and its result are reported by
  // events. A handler that must see the first navigation therefore has to be registered before
  // this call.
  VYN_COM_SLOT(ICoreWebView2, Navigate, LPCWSTR uri);
  VYN_COM_SLOT(ICoreWebView2, NavigateToString, LPCWSTR html_content);
  // The pattern of the event pairs in this header: add_ takes a handler and stores a token, and
  // the remove_ slot right after it takes that token by value. The object keeps its own reference
  // to the handler while it is registered, as COM requires of whoever stores an interface pointer.
  VYN_COM_SLOT(ICoreWebView2, add_NavigationStarting,
               ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_NavigationStarting, EventRegistrationToken token);
  // Its handler type is opaque, yet the pair cannot be dropped. Without these two lines every
  // later slot would move down by two, and a call to Reload, index 31, would run what the runtime
  // has at index 29, ExecuteScript.
  VYN_COM_SLOT(ICoreWebView2, add_ContentLoading, ICoreWebView2ContentLoadingEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_ContentLoading, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_SourceChanged, ICoreWebView2SourceChangedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_SourceChanged, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_HistoryChanged, ICoreWebView2HistoryChangedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_HistoryChanged, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_NavigationCompleted,
               ICoreWebView2NavigationCompletedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_NavigationCompleted, EventRegistrationToken token);
  // Takes the same handler type as add_NavigationStarting, so one handler class can serve both.
  // This event is raised for frames inside the page and the other for the page itself; a rule
  // about where navigation may go has to be registered with both to cover both.
  VYN_COM_SLOT(ICoreWebView2, add_FrameNavigationStarting,
               ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_FrameNavigationStarting, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_FrameNavigationCompleted,
               ICoreWebView2NavigationCompletedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_FrameNavigationCompleted, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_ScriptDialogOpening,
               ICoreWebView2ScriptDialogOpeningEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_ScriptDialogOpening, EventRegistrationToken token);
  // The handler answers through put_State on the event's arguments; the return value of Invoke is
  // not the decision.
  VYN_COM_SLOT(ICoreWebView2, add_PermissionRequested,
               ICoreWebView2PermissionRequestedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_PermissionRequested, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_ProcessFailed, ICoreWebView2ProcessFailedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_ProcessFailed, EventRegistrationToken token);
  // Works asynchronously: the handler receives the result and the id of the script. That id is
  // what the next slot takes, so a caller that may want to remove the script has to copy the text
  // inside Invoke, as the string belongs to the runtime. The script runs in documents created
  // after it was added, which makes waiting for the handler before the first Navigate the
  // dependable order.
  VYN_COM_SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, LPCWSTR java_script,
               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler);
  VYN_COM_SLOT(ICoreWebView2, RemoveScriptToExecuteOnDocumentCreated, LPCWSTR id);
  // Runs a script once in the current document. The completion handler is opaque here, so code
  // using these declarations has no typed way to receive the script's result.
  VYN_COM_SLOT(ICoreWebView2, ExecuteScript, LPCWSTR java_script,
               ICoreWebView2ExecuteScriptCompletedHandler* handler);
  VYN_COM_SLOT(ICoreWebView2, CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT format,
               IStream* image_stream, ICoreWebView2CapturePreviewCompletedHandler* handler);
  // Has no arguments besides the object, the case for which VYN_COM_SLOT leaves out the comma.
  VYN_COM_SLOT(ICoreWebView2, Reload);
  // The text must itself be valid JSON, and the page receives the parsed value. The slot below
  // takes any text and delivers it to the page as a string. The two have the same signature, so
  // mixing them up compiles and shows only in what the page gets.
  VYN_COM_SLOT(ICoreWebView2, PostWebMessageAsJson, LPCWSTR web_message_as_json);
  VYN_COM_SLOT(ICoreWebView2, PostWebMessageAsString, LPCWSTR web_message_as_string);
  // Raised when the page posts a message to its host. It depends on the IsWebMessageEnabled
  // setting, which has to be on when the document is loaded.
  VYN_COM_SLOT(ICoreWebView2, add_WebMessageReceived,
               ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_WebMessageReceived, EventRegistrationToken token);
  // Together with GetDevToolsProtocolEventReceiver further down, this is kept for its position;
  // the completion handler and the receiver are both opaque.
  VYN_COM_SLOT(ICoreWebView2, CallDevToolsProtocolMethod, LPCWSTR method_name,
               LPCWSTR parameters_as_json,
               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler);
  VYN_COM_SLOT(ICoreWebView2, get_BrowserProcessId, UINT32* value);
  VYN_COM_SLOT(ICoreWebView2, get_CanGoBack, BOOL* can_go_back);
  VYN_COM_SLOT(ICoreWebView2, get_CanGoForward, BOOL* can_go_forward);
  VYN_COM_SLOT(ICoreWebView2, GoBack);
  VYN_COM_SLOT(ICoreWebView2, GoForward);
  VYN_COM_SLOT(ICoreWebView2, GetDevToolsProtocolEventReceiver, LPCWSTR event_name,
               ICoreWebView2DevToolsProtocolEventReceiver** receiver);
  VYN_COM_SLOT(ICoreWebView2, Stop);
  // Raised when the page wants to open another window. The handler can supply a view of its own or
  // mark the request as handled; if it does neither, the runtime opens a window by itself.
  VYN_COM_SLOT(ICoreWebView2, add_NewWindowRequested,
               ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_NewWindowRequested, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, add_DocumentTitleChanged,
               ICoreWebView2DocumentTitleChangedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_DocumentTitleChanged, EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, get_DocumentTitle, LPWSTR* title);
  // The VARIANT carries the host object that the page's scripts may then call. The
  // AreHostObjectsAllowed setting governs whether pages can reach such objects at all.
  VYN_COM_SLOT(ICoreWebView2, AddHostObjectToScript, LPCWSTR name, VARIANT* object);
  VYN_COM_SLOT(ICoreWebView2, RemoveHostObjectFromScript, LPCWSTR name);
  VYN_COM_SLOT(ICoreWebView2, OpenDevToolsWindow);
  VYN_COM_SLOT(ICoreWebView2, add_ContainsFullScreenElementChanged,
               ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_ContainsFullScreenElementChanged,
               EventRegistrationToken token);
  VYN_COM_SLOT(ICoreWebView2, get_ContainsFullScreenElement, BOOL* contains);
  // Registering the handler is not enough: the event is raised only for requests that match a
  // filter added with AddWebResourceRequestedFilter. A missing filter gives no error, just a
  // handler that is never invoked.
  VYN_COM_SLOT(ICoreWebView2, add_WebResourceRequested,
               ICoreWebView2WebResourceRequestedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_WebResourceRequested, EventRegistrationToken token);
  // The address may hold wildcards. RemoveWebResourceRequestedFilter below takes the same two
  // arguments, and both have to match those given here for the filter to be found again.
  VYN_COM_SLOT(ICoreWebView2, AddWebResourceRequestedFilter, LPCWSTR uri,
               COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context);
  VYN_COM_SLOT(ICoreWebView2, RemoveWebResourceRequestedFilter, LPCWSTR uri,
               COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context);
  // The last pair, at indexes 59 and 60. Nothing is to be appended after it: a published COM
  // interface does not change, and later methods of the view belong to further interfaces with ids
  // of their own.
  VYN_COM_SLOT(ICoreWebView2, add_WindowCloseRequested,
               ICoreWebView2WindowCloseRequestedEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2, remove_WindowCloseRequested, EventRegistrationToken token);
};
// The id and the slot list belong together. QueryInterface answers this id with a pointer to an
// object laid out as the vtable above, so taking the id of a newer version without its slots, or
// the reverse, leads to calls through the wrong positions.
VYN_COM_INTERFACE(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93,
                  0x77, 0x5e);

// --- ICoreWebView2Controller, ICoreWebView2Controller2 ------------------------

#define VYN_CONTROLLER_SLOTS(Interface)                                                  \
  VYN_COM_SLOT(Interface, get_IsVisible, BOOL* is_visible);                              \
  VYN_COM_SLOT(Interface, put_IsVisible, BOOL is_visible);                               \
  VYN_COM_SLOT(Interface, get_Bounds, RECT* bounds);                                     \
  VYN_COM_SLOT(Interface, put_Bounds, RECT bounds);                                      \
  VYN_COM_SLOT(Interface, get_ZoomFactor, double* zoom_factor);                          \
  VYN_COM_SLOT(Interface, put_ZoomFactor, double zoom_factor);                           \
  VYN_COM_SLOT(Interface, add_ZoomFactorChanged,                                         \
               ICoreWebView2ZoomFactorChangedEventHandler* handler,                      \
               EventRegistrationToken* token);                                           \
  VYN_COM_SLOT(Interface, remove_ZoomFactorChanged, EventRegistrationToken token);       \
  VYN_COM_SLOT(Interface, SetBoundsAndZoomFactor, RECT bounds, double zoom_factor);      \
  VYN_COM_SLOT(Interface, MoveFocus, COREWEBVIEW2_MOVE_FOCUS_REASON reason);             \
  VYN_COM_SLOT(Interface, add_MoveFocusRequested,                                        \
               ICoreWebView2MoveFocusRequestedEventHandler* handler,                     \
               EventRegistrationToken* token);                                           \
  VYN_COM_SLOT(Interface, remove_MoveFocusRequested, EventRegistrationToken token);      \
  VYN_COM_SLOT(Interface, add_GotFocus, ICoreWebView2FocusChangedEventHandler* handler,  \
               EventRegistrationToken* token);                                           \
  VYN_COM_SLOT(Interface, remove_GotFocus, EventRegistrationToken token);                \
  VYN_COM_SLOT(Interface, add_LostFocus, ICoreWebView2FocusChangedEventHandler* handler, \
               EventRegistrationToken* token);                                           \
  VYN_COM_SLOT(Interface, remove_LostFocus, EventRegistrationToken token);               \
  VYN_COM_SLOT(Interface, add_AcceleratorKeyPressed,                                     \
               ICoreWebView2AcceleratorKeyPressedEventHandler* handler,                  \
               EventRegistrationToken* token);                                           \
  VYN_COM_SLOT(Interface, remove_AcceleratorKeyPressed, EventRegistrationToken token);   \
  VYN_COM_SLOT(Interface, get_ParentWindow, HWND* parent_window);                        \
  VYN_COM_SLOT(Interface, put_ParentWindow, HWND parent_window);                         \
  VYN_COM_SLOT(Interface, NotifyParentWindowPositionChanged);                            \
  VYN_COM_SLOT(Interface, Close);                                                        \
  VYN_COM_SLOT(Interface, get_CoreWebView2, ICoreWebView2** core_web_view2)

// Only what the second version adds. It is kept apart from the base list so that each list is
// written once, and must follow VYN_CONTROLLER_SLOTS in a vtable, because a derived interface puts
// its new slots after those of its base.
#define VYN_CONTROLLER2_SLOTS(Interface)                                          \
  VYN_COM_SLOT(Interface, get_DefaultBackgroundColor, COREWEBVIEW2_COLOR* color); \
  VYN_COM_SLOT(Interface, put_DefaultBackgroundColor, COREWEBVIEW2_COLOR color)

// The slot lists take the interface as a parameter so that the first argument of each function has
// that interface's own type. The same 23 lines serve both controller versions, and an edit to the
// list changes both vtables at once.
struct ICoreWebView2ControllerVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2Controller);
  VYN_CONTROLLER_SLOTS(ICoreWebView2Controller);
};
// The controller is what the environment creates for a parent window. It governs the view's place,
// visibility and focus, and leads to the page's own interface through get_CoreWebView2. Its Close
// slot ends the view, which merely releasing the pointers is not meant to do.
VYN_COM_INTERFACE(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5,
                  0x60, 0x33, 0x4f);

// Repeats the base slots instead of using C++ inheritance. That keeps the struct flat, so that
// offsetof is well defined for the checks below, and lets a pointer to this version call base
// methods without a cast.
struct ICoreWebView2Controller2Vtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2Controller2);
  VYN_CONTROLLER_SLOTS(ICoreWebView2Controller2);
  VYN_CONTROLLER2_SLOTS(ICoreWebView2Controller2);
};
// Reached by QueryInterface from the first controller. The C++ types are unrelated, so a pointer
// to one does not convert to the other, and the pointer that the query returns holds a reference
// of its own to be released.
VYN_COM_INTERFACE(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee,
                  0x3f, 0xa9, 0x6e, 0xab);

// --- ICoreWebView2Environment --------------------------------------------------

struct ICoreWebView2EnvironmentVtbl {
  // The environment is the first object obtained from the runtime; controllers and responses for
  // intercepted requests are both made by it, so it has to be kept for as long as either is still
  // to be created.
  VYN_UNKNOWN_SLOTS(ICoreWebView2Environment);
  // Answers through the handler, not through its return value: an S_OK here says only that the
  // creation has begun. The outcome arrives later as the error_code of Invoke, on the thread that
  // called, which therefore has to keep running its message loop.
  VYN_COM_SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, HWND parent_window,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
  // Builds the object that a resource handler passes to put_Response. The headers are one string
  // with a line for each header, separated by CR LF. The response comes back with a reference for
  // the caller, who releases it after handing it over.
  VYN_COM_SLOT(ICoreWebView2Environment, CreateWebResourceResponse, IStream* content,
               int status_code, LPCWSTR reason_phrase, LPCWSTR headers,
               ICoreWebView2WebResourceResponse** response);
  VYN_COM_SLOT(ICoreWebView2Environment, get_BrowserVersionString, LPWSTR* version_info);
  // Tells that a newer runtime has been installed while this one is in use. A running environment
  // stays with the version it was started from, so the new one takes effect only after it has been
  // let go and created again.
  VYN_COM_SLOT(ICoreWebView2Environment, add_NewBrowserVersionAvailable,
               ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
               EventRegistrationToken* token);
  VYN_COM_SLOT(ICoreWebView2Environment, remove_NewBrowserVersionAvailable,
               EventRegistrationToken token);
};
VYN_COM_INTERFACE(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43,
                  0x6f, 0x46, 0xa1, 0xfc);

// --- ICoreWebView2Settings and its continuations 3, 4, 5 -----------------------

#define VYN_SETTINGS_SLOTS(Interface)                                         \
  VYN_COM_SLOT(Interface, get_IsScriptEnabled, BOOL* enabled);                \
  VYN_COM_SLOT(Interface, put_IsScriptEnabled, BOOL enabled);                 \
  VYN_COM_SLOT(Interface, get_IsWebMessageEnabled, BOOL* enabled);            \
  VYN_COM_SLOT(Interface, put_IsWebMessageEnabled, BOOL enabled);             \
  VYN_COM_SLOT(Interface, get_AreDefaultScriptDialogsEnabled, BOOL* enabled); \
  VYN_COM_SLOT(Interface, put_AreDefaultScriptDialogsEnabled, BOOL enabled);  \
  VYN_COM_SLOT(Interface, get_IsStatusBarEnabled, BOOL* enabled);             \
  VYN_COM_SLOT(Interface, put_IsStatusBarEnabled, BOOL enabled);              \
  VYN_COM_SLOT(Interface, get_AreDevToolsEnabled, BOOL* enabled);             \
  VYN_COM_SLOT(Interface, put_AreDevToolsEnabled, BOOL enabled);              \
  VYN_COM_SLOT(Interface, get_AreDefaultContextMenusEnabled, BOOL* enabled);  \
  VYN_COM_SLOT(Interface, put_AreDefaultContextMenusEnabled, BOOL enabled);   \
  VYN_COM_SLOT(Interface, get_AreHostObjectsAllowed, BOOL* allowed);          \
  VYN_COM_SLOT(Interface, put_AreHostObjectsAllowed, BOOL allowed);           \
  VYN_COM_SLOT(Interface, get_IsZoomControlEnabled, BOOL* enabled);           \
  VYN_COM_SLOT(Interface, put_IsZoomControlEnabled, BOOL enabled);            \
  VYN_COM_SLOT(Interface, get_IsBuiltInErrorPageEnabled, BOOL* enabled);      \
  VYN_COM_SLOT(Interface, put_IsBuiltInErrorPageEnabled, BOOL enabled)

// The second version of the settings has no interface of its own in this header, but its two slots
// still lie between those of the first and the third version. Left out, the accelerator-key slots
// would be taken to be at 21 and 22, where the runtime has the user agent, instead of at 23 and
// 24.
#define VYN_SETTINGS2_SLOTS(Interface)                        \
  VYN_COM_SLOT(Interface, get_UserAgent, LPWSTR* user_agent); \
  VYN_COM_SLOT(Interface, put_UserAgent, LPCWSTR user_agent)

// Governs the browser's own key combinations, such as those for finding text, printing and
// reloading. It does not turn off ordinary editing keys.
#define VYN_SETTINGS3_SLOTS(Interface)                                          \
  VYN_COM_SLOT(Interface, get_AreBrowserAcceleratorKeysEnabled, BOOL* enabled); \
  VYN_COM_SLOT(Interface, put_AreBrowserAcceleratorKeysEnabled, BOOL enabled)

// Two separate switches: one for offering to save passwords, one for filling in other form data.
// Turning off one leaves the other as it was, so a view that should do neither has to set both.
#define VYN_SETTINGS4_SLOTS(Interface)                                   \
  VYN_COM_SLOT(Interface, get_IsPasswordAutosaveEnabled, BOOL* enabled); \
  VYN_COM_SLOT(Interface, put_IsPasswordAutosaveEnabled, BOOL enabled);  \
  VYN_COM_SLOT(Interface, get_IsGeneralAutofillEnabled, BOOL* enabled);  \
  VYN_COM_SLOT(Interface, put_IsGeneralAutofillEnabled, BOOL enabled)

// Pinch zoom is separate from the zoom control of the base settings. Pinching scales the picture
// of the page without changing its layout, so IsZoomControlEnabled does not cover it.
#define VYN_SETTINGS5_SLOTS(Interface)                            \
  VYN_COM_SLOT(Interface, get_IsPinchZoomEnabled, BOOL* enabled); \
  VYN_COM_SLOT(Interface, put_IsPinchZoomEnabled, BOOL enabled)

// The settings belong to one view. A change generally takes effect with the next navigation, so
// they are best set before the first one.
struct ICoreWebView2SettingsVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2Settings);
  VYN_SETTINGS_SLOTS(ICoreWebView2Settings);
};
// The base version, as returned by get_Settings. The later versions have other ids but describe
// the same settings object, so a value set through one is seen through the others.
VYN_COM_INTERFACE(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50,
                  0x49, 0x9f, 0x00);

// The lists have to stand in the order of the versions: 3 slots of IUnknown, 18 of the base, 2 of
// the second version and 2 of the third make 25.
struct ICoreWebView2Settings3Vtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2Settings3);
  VYN_SETTINGS_SLOTS(ICoreWebView2Settings3);
  VYN_SETTINGS2_SLOTS(ICoreWebView2Settings3);
  VYN_SETTINGS3_SLOTS(ICoreWebView2Settings3);
};
// A runtime from before this version answers the query for this id with an error and no pointer.
// Each version has to be asked for separately and its absence allowed for, since having the base
// settings says nothing about the later ones.
VYN_COM_INTERFACE(ICoreWebView2Settings3, 0xfdb5ab74, 0xaf33, 0x4854, 0x84, 0xf0, 0x0a, 0x63, 0x1d,
                  0xeb, 0x5e, 0xba);

// Adds four slots to the third version, at 25 to 28, for a total of 29. The third version's lists
// are repeated unchanged before them.
struct ICoreWebView2Settings4Vtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2Settings4);
  VYN_SETTINGS_SLOTS(ICoreWebView2Settings4);
  VYN_SETTINGS2_SLOTS(ICoreWebView2Settings4);
  VYN_SETTINGS3_SLOTS(ICoreWebView2Settings4);
  VYN_SETTINGS4_SLOTS(ICoreWebView2Settings4);
};
VYN_COM_INTERFACE(ICoreWebView2Settings4, 0xcb56846c, 0x4168, 0x4d53, 0xb0, 0x4f, 0x03, 0xb6, 0xd6,
                  0x79, 0x6f, 0xf2);

// The longest chain here: 3 + 18 + 2 + 2 + 4 + 2 = 31 slots. A caller holding this version can
// reach every setting declared in this header through it and needs the older interfaces only when
// the query for this one fails.
struct ICoreWebView2Settings5Vtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2Settings5);
  VYN_SETTINGS_SLOTS(ICoreWebView2Settings5);
  VYN_SETTINGS2_SLOTS(ICoreWebView2Settings5);
  VYN_SETTINGS3_SLOTS(ICoreWebView2Settings5);
  VYN_SETTINGS4_SLOTS(ICoreWebView2Settings5);
  VYN_SETTINGS5_SLOTS(ICoreWebView2Settings5);
};
// To add a later version, define its new slots in a macro of their own, put that macro after all
// of these lists, take the id published for exactly that version, and extend the index checks in
// the same change.
VYN_COM_INTERFACE(ICoreWebView2Settings5, 0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98, 0xe0, 0x43,
                  0xb6, 0x6b, 0x39);

// --- Requests and responses ----------------------------------------------------

struct ICoreWebView2WebResourceRequestVtbl {
  // Describes the request that a resource handler is asked about. Strings read through it are
  // allocated for the caller, so each get_Uri or get_Method needs its own CoTaskMemFree.
  VYN_UNKNOWN_SLOTS(ICoreWebView2WebResourceRequest);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, get_Uri, LPWSTR* uri);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, put_Uri, LPCWSTR uri);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, get_Method, LPWSTR* method);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, put_Method, LPCWSTR method);
  // The body of the request as a stream. Requests without a body, as with most GET requests, may
  // give a null stream with a successful result, so the pointer needs its own check besides the
  // HRESULT.
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, get_Content, IStream** content);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, put_Content, IStream* content);
  // The header collection is opaque here: it can be received but not read. Reading a request
  // header would first take a declaration of that interface's vtable.
  VYN_COM_SLOT(ICoreWebView2WebResourceRequest, get_Headers,
               ICoreWebView2HttpRequestHeaders** headers);
};
VYN_COM_INTERFACE(ICoreWebView2WebResourceRequest, 0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3,
                  0xf4, 0x46, 0xce, 0xa6, 0xa5);

struct ICoreWebView2WebResourceResponseVtbl {
  // Made by the environment's CreateWebResourceResponse, which already takes the stream, status,
  // phrase and headers. The put_ slots change those parts afterwards.
  VYN_UNKNOWN_SLOTS(ICoreWebView2WebResourceResponse);
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, get_Content, IStream** content);
  // The runtime reads the body from this stream after the handler has returned, so the stream and
  // the memory behind it must live on through its reference count and not end with the handler's
  // local variables.
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, put_Content, IStream* content);
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, get_Headers,
               ICoreWebView2HttpResponseHeaders** headers);
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, get_StatusCode, int* status_code);
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, put_StatusCode, int status_code);
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, get_ReasonPhrase, LPWSTR* reason_phrase);
  VYN_COM_SLOT(ICoreWebView2WebResourceResponse, put_ReasonPhrase, LPCWSTR reason_phrase);
};
VYN_COM_INTERFACE(ICoreWebView2WebResourceResponse, 0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83,
                  0x0e, 0xf7, 0x5a, 0xae, 0xc9);

// --- Event arguments -------------------------------------------------------------

struct ICoreWebView2NavigationStartingEventArgsVtbl {
  // The arguments of an event are lent to the handler for the length of Invoke. A handler that
  // wants to keep the pointer beyond that has to call AddRef on it.
  VYN_UNKNOWN_SLOTS(ICoreWebView2NavigationStartingEventArgs);
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri, LPWSTR* uri);
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated,
               BOOL* is_user_initiated);
  // A server's redirect raises the event again for the new address, with this flag set. A check of
  // the address therefore has to run each time and not only for the navigation the program itself
  // began.
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected, BOOL* is_redirected);
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders,
               ICoreWebView2HttpRequestHeaders** request_headers);
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, get_Cancel, BOOL* cancel);
  // Storing TRUE stops the navigation. BOOL is a 32-bit integer and not the one-byte C++ bool,
  // which matters wherever a pointer is passed: get_Cancel writes four bytes.
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel, BOOL cancel);
  VYN_COM_SLOT(ICoreWebView2NavigationStartingEventArgs, get_NavigationId, UINT64* navigation_id);
};
VYN_COM_INTERFACE(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18,
                  0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49);

// A handler either supplies a view through put_NewWindow or sets Handled to say that it has dealt
// with the request, for example by opening the address elsewhere. Handled alone means that no
// window is opened by the runtime.
struct ICoreWebView2NewWindowRequestedEventArgsVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2NewWindowRequestedEventArgs);
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, LPWSTR* uri);
  // Here the setter comes before the getter, and so does Handled's below, unlike the other pairs
  // of this header. Putting them into the usual order would swap indexes 4 and 5, or 6 and 7, and
  // the call would treat a value as an address to write to.
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow, ICoreWebView2* new_window);
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_NewWindow, ICoreWebView2** new_window);
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, BOOL handled);
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Handled, BOOL* handled);
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_IsUserInitiated,
               BOOL* is_user_initiated);
  // A deferral lets a handler answer after Invoke has returned. ICoreWebView2Deferral is opaque
  // here, so its completion cannot be called through these types, and handlers written with them
  // have to decide before they return.
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, GetDeferral,
               ICoreWebView2Deferral** deferral);
  VYN_COM_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures,
               ICoreWebView2WindowFeatures** value);
};
VYN_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32,
                  0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9);

struct ICoreWebView2WebMessageReceivedEventArgsVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2WebMessageReceivedEventArgs);
  // The address of the document that posted the message. A page that has navigated elsewhere can
  // still post, so this is what a handler compares when it accepts messages from certain addresses
  // only.
  VYN_COM_SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source, LPWSTR* source);
  // Works for whatever value the page posted and gives it as JSON; a posted string arrives with
  // its quotation marks and escapes.
  VYN_COM_SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson,
               LPWSTR* web_message_as_json);
  // Succeeds only when the page posted a string, and gives it without JSON quoting. For another
  // kind of value it returns an error, which a handler should take as a message of the wrong form
  // and not as a broken view.
  VYN_COM_SLOT(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString,
               LPWSTR* web_message_as_string);
};
VYN_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92,
                  0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49);

// The handler reads the request, builds a response with the environment and stores it with
// put_Response. If none is stored, the request goes on to the network as usual.
struct ICoreWebView2WebResourceRequestedEventArgsVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2WebResourceRequestedEventArgs);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Request,
               ICoreWebView2WebResourceRequest** request);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Response,
               ICoreWebView2WebResourceResponse** response);
  // The arguments take their own reference to the response, so the handler still releases the one
  // it received from CreateWebResourceResponse.
  VYN_COM_SLOT(ICoreWebView2WebResourceRequestedEventArgs, put_Response,
               ICoreWebView2WebResourceResponse* response);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequestedEventArgs, GetDeferral,
               ICoreWebView2Deferral** deferral);
  VYN_COM_SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_ResourceContext,
               COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context);
};
VYN_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, 0x453e667f, 0x12c7, 0x49d4, 0xbe,
                  0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a);

// Declares the first version of these arguments, which tells the kind of failure and nothing more.
// Exit codes and reasons belong to later versions under other ids.
struct ICoreWebView2ProcessFailedEventArgsVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2ProcessFailedEventArgs);
  VYN_COM_SLOT(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind,
               COREWEBVIEW2_PROCESS_FAILED_KIND* kind);
};
VYN_COM_INTERFACE(ICoreWebView2ProcessFailedEventArgs, 0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15,
                  0x1b, 0x0f, 0xa6, 0xb8, 0xca);

// One request for one permission by one address. The handler reads the kind and the address and
// then stores its decision; without a stored decision the state stays at DEFAULT.
struct ICoreWebView2PermissionRequestedEventArgsVtbl {
  VYN_UNKNOWN_SLOTS(ICoreWebView2PermissionRequestedEventArgs);
  VYN_COM_SLOT(ICoreWebView2PermissionRequestedEventArgs, get_Uri, LPWSTR* uri);
  VYN_COM_SLOT(ICoreWebView2PermissionRequestedEventArgs, get_PermissionKind,
               COREWEBVIEW2_PERMISSION_KIND* kind);
  VYN_COM_SLOT(ICoreWebView2PermissionRequestedEventArgs, get_IsUserInitiated,
               BOOL* is_user_initiated);
  VYN_COM_SLOT(ICoreWebView2PermissionRequestedEventArgs, get_State,
               COREWEBVIEW2_PERMISSION_STATE* state);
  // Takes the state by value where get_State takes a pointer. DENY refuses without a prompt, which
  // suits an interface that never needs the permission.
  VYN_COM_SLOT(ICoreWebView2PermissionRequestedEventArgs, put_State,
               COREWEBVIEW2_PERMISSION_STATE state);
  VYN_COM_SLOT(ICoreWebView2PermissionRequestedEventArgs, GetDeferral,
               ICoreWebView2Deferral** deferral);
};
VYN_COM_INTERFACE(ICoreWebView2PermissionRequestedEventArgs, 0x973ae2ef, 0xff18, 0x4894, 0x8f, 0xb2,
                  0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10);

// --- Handlers this program implements ----------------------------------------------

#define VYN_HANDLER(Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7, ...) \
  struct Interface##Vtbl {                                                      \
    VYN_UNKNOWN_SLOTS(Interface);                                               \
    VYN_COM_SLOT(Interface, Invoke, __VA_ARGS__);                               \
  };                                                                            \
  VYN_COM_INTERFACE(Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)

// The one handler passed to the runtime's exported function rather than to an object. The
// environment pointer is valid only when error_code reports success, and it is lent for the call:
// the handler has to AddRef it to keep it, or it may be gone once Invoke returns.
VYN_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2,
            0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d, HRESULT error_code,
            ICoreWebView2Environment* created_environment);
// Receives the outcome of CreateCoreWebView2Controller. The same rule holds for the pointer: check
// error_code first, then AddRef to keep the controller. Since the answer comes later, the parent
// window may have been destroyed in the meantime, and the handler's captured data must still be
// alive.
VYN_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260,
            0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c, HRESULT error_code,
            ICoreWebView2Controller* created_controller);
// The only completion handler here whose result is a text. The id is an LPCWSTR lent by the
// runtime, so it is copied if needed and not freed, unlike the strings returned through LPWSTR*.
VYN_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3, 0x9b11,
            0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17, HRESULT error_code, LPCWSTR id);
// From here on come the event handlers, which may be invoked many times for one registration,
// where the completion handlers above answer a single call. Each gets the view that raised the
// event as its sender, followed by the event's arguments.
VYN_HANDLER(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc,
            0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3, ICoreWebView2* sender,
            ICoreWebView2NavigationStartingEventArgs* args);
// In this and the other handlers the roles are turned round: the program supplies the vtable and
// the runtime calls through it. A wrong slot order or argument list would thus show up as the
// runtime's call arriving with the wrong arguments.
VYN_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf,
            0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51, ICoreWebView2* sender,
            ICoreWebView2NewWindowRequestedEventArgs* args);
// The runtime may ask an object for its interface by the id given here, so the QueryInterface of
// an implementation has to answer both this id and that of IUnknown, adding a reference each time
// it succeeds.
VYN_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07,
            0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2, ICoreWebView2* sender,
            ICoreWebView2WebMessageReceivedEventArgs* args);
// Invoked for requests that match a filter, on the thread of the view. Work done inside it holds
// up that thread's message loop, and with it the other events of the view.
VYN_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8,
            0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71, ICoreWebView2* sender,
            ICoreWebView2WebResourceRequestedEventArgs* args);
// Invoked after a process has failed. When the kind is the exit of the browser process, the sender
// is no longer usable for further page work, so recovery has to start from a new controller.
VYN_HANDLER(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f,
            0xcc, 0x2e, 0x5b, 0xc7, 0xf1, ICoreWebView2* sender,
            ICoreWebView2ProcessFailedEventArgs* args);
// Each id in this list differs from that of the matching arguments interface above. Exchanging the
// two would compile, as both are plain numbers, and would fail only when the runtime queries the
// handler.
VYN_HANDLER(ICoreWebView2PermissionRequestedEventHandler, 0x15e1c6a3, 0xc72a, 0x4df3, 0x91, 0xd7,
            0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd, ICoreWebView2* sender,
            ICoreWebView2PermissionRequestedEventArgs* args);

// The export of the runtime's EmbeddedBrowserWebView.dll that the public
// loaders call to create an environment: (check for a running instance,
// runtime kind 0 = installed, user data folder, options or null, handler).
inline constexpr const char* kCreateEnvironmentExport =
    "CreateWebViewEnvironmentWithOptionsInternal";
using CreateEnvironmentFunction = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_kind, PCWSTR user_data_folder,
    IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

#undef VYN_HANDLER
#undef VYN_SETTINGS5_SLOTS
#undef VYN_SETTINGS4_SLOTS
#undef VYN_SETTINGS3_SLOTS
#undef VYN_SETTINGS2_SLOTS
#undef VYN_SETTINGS_SLOTS
#undef VYN_CONTROLLER2_SLOTS
#undef VYN_CONTROLLER_SLOTS
#undef VYN_COM_INTERFACE
#undef VYN_UNKNOWN_SLOTS
#undef VYN_COM_SLOT

// --- Slot layout ---------------------------------------------------------------------
// The index of every slot as the published listings number them (0 to 2 are
// IUnknown's), and the number of slots of each vtable.

#define VYN_SLOT(Vtbl, slot, index) \
  static_assert(offsetof(Vtbl, slot) == (index) * sizeof(void*), #Vtbl "::" #slot)
// Checks the size as well as the single positions. VYN_SLOT sees only the slots it is given, so a
// line appended to a vtable without an index check would go unnoticed; the total catches it.
// Neither check looks at argument lists, which have to be compared with the reference by hand.
#define VYN_SLOTS(Vtbl, count) \
  static_assert(sizeof(Vtbl) == (count) * sizeof(void*), #Vtbl " slot count")

// ICoreWebView2: 3 + 58 slots.
VYN_SLOT(ICoreWebView2Vtbl, QueryInterface, 0);
VYN_SLOT(ICoreWebView2Vtbl, AddRef, 1);
VYN_SLOT(ICoreWebView2Vtbl, Release, 2);
// The first index after IUnknown. Positions are multiplied by sizeof(void*), so in a 64-bit build
// index 3 means byte 24 and index 60 means byte 480, and the same numbers hold in a 32-bit build
// with 4-byte pointers.
VYN_SLOT(ICoreWebView2Vtbl, get_Settings, 3);
VYN_SLOT(ICoreWebView2Vtbl, get_Source, 4);
VYN_SLOT(ICoreWebView2Vtbl, Navigate, 5);
VYN_SLOT(ICoreWebView2Vtbl, NavigateToString, 6);
VYN_SLOT(ICoreWebView2Vtbl, add_NavigationStarting, 7);
VYN_SLOT(ICoreWebView2Vtbl, remove_NavigationStarting, 8);
VYN_SLOT(ICoreWebView2Vtbl, add_ContentLoading, 9);
VYN_SLOT(ICoreWebView2Vtbl, remove_ContentLoading, 10);
VYN_SLOT(ICoreWebView2Vtbl, add_SourceChanged, 11);
VYN_SLOT(ICoreWebView2Vtbl, remove_SourceChanged, 12);
VYN_SLOT(ICoreWebView2Vtbl, add_HistoryChanged, 13);
VYN_SLOT(ICoreWebView2Vtbl, remove_HistoryChanged, 14);
VYN_SLOT(ICoreWebView2Vtbl, add_NavigationCompleted, 15);
VYN_SLOT(ICoreWebView2Vtbl, remove_NavigationCompleted, 16);
VYN_SLOT(ICoreWebView2Vtbl, add_FrameNavigationStarting, 17);
VYN_SLOT(ICoreWebView2Vtbl, remove_FrameNavigationStarting, 18);
VYN_SLOT(ICoreWebView2Vtbl, add_FrameNavigationCompleted, 19);
VYN_SLOT(ICoreWebView2Vtbl, remove_FrameNavigationCompleted, 20);
VYN_SLOT(ICoreWebView2Vtbl, add_ScriptDialogOpening, 21);
VYN_SLOT(ICoreWebView2Vtbl, remove_ScriptDialogOpening, 22);
VYN_SLOT(ICoreWebView2Vtbl, add_PermissionRequested, 23);
VYN_SLOT(ICoreWebView2Vtbl, remove_PermissionRequested, 24);
VYN_SLOT(ICoreWebView2Vtbl, add_ProcessFailed, 25);
VYN_SLOT(ICoreWebView2Vtbl, remove_ProcessFailed, 26);
VYN_SLOT(ICoreWebView2Vtbl, AddScriptToExecuteOnDocumentCreated, 27);
VYN_SLOT(ICoreWebView2Vtbl, RemoveScriptToExecuteOnDocumentCreated, 28);
VYN_SLOT(ICoreWebView2Vtbl, ExecuteScript, 29);
VYN_SLOT(ICoreWebView2Vtbl, CapturePreview, 30);
// A check in the middle locates an error: if a line is missing from the vtable, the first failing
// assertion names the slot that follows the gap, and all later ones fail with it.
VYN_SLOT(ICoreWebView2Vtbl, Reload, 31);
VYN_SLOT(ICoreWebView2Vtbl, PostWebMessageAsJson, 32);
VYN_SLOT(ICoreWebView2Vtbl, PostWebMessageAsString, 33);
VYN_SLOT(ICoreWebView2Vtbl, add_WebMessageReceived, 34);
VYN_SLOT(ICoreWebView2Vtbl, remove_WebMessageReceived, 35);
VYN_SLOT(ICoreWebView2Vtbl, CallDevToolsProtocolMethod, 36);
VYN_SLOT(ICoreWebView2Vtbl, get_BrowserProcessId, 37);
VYN_SLOT(ICoreWebView2Vtbl, get_CanGoBack, 38);
VYN_SLOT(ICoreWebView2Vtbl, get_CanGoForward, 39);
VYN_SLOT(ICoreWebView2Vtbl, GoBack, 40);
VYN_SLOT(ICoreWebView2Vtbl, GoForward, 41);
VYN_SLOT(ICoreWebView2Vtbl, GetDevToolsProtocolEventReceiver, 42);
VYN_SLOT(ICoreWebView2Vtbl, Stop, 43);
VYN_SLOT(ICoreWebView2Vtbl, add_NewWindowRequested, 44);
VYN_SLOT(ICoreWebView2Vtbl, remove_NewWindowRequested, 45);
VYN_SLOT(ICoreWebView2Vtbl, add_DocumentTitleChanged, 46);
VYN_SLOT(ICoreWebView2Vtbl, remove_DocumentTitleChanged, 47);
VYN_SLOT(ICoreWebView2Vtbl, get_DocumentTitle, 48);
VYN_SLOT(ICoreWebView2Vtbl, AddHostObjectToScript, 49);
VYN_SLOT(ICoreWebView2Vtbl, RemoveHostObjectFromScript, 50);
VYN_SLOT(ICoreWebView2Vtbl, OpenDevToolsWindow, 51);
VYN_SLOT(ICoreWebView2Vtbl, add_ContainsFullScreenElementChanged, 52);
VYN_SLOT(ICoreWebView2Vtbl, remove_ContainsFullScreenElementChanged, 53);
VYN_SLOT(ICoreWebView2Vtbl, get_ContainsFullScreenElement, 54);
// The event pair and the filter pair are neighbours, 55 to 58. The two filter slots have identical
// signatures, so only these indexes would reveal that they had changed places.
VYN_SLOT(ICoreWebView2Vtbl, add_WebResourceRequested, 55);
VYN_SLOT(ICoreWebView2Vtbl, remove_WebResourceRequested, 56);
VYN_SLOT(ICoreWebView2Vtbl, AddWebResourceRequestedFilter, 57);
VYN_SLOT(ICoreWebView2Vtbl, RemoveWebResourceRequestedFilter, 58);
VYN_SLOT(ICoreWebView2Vtbl, add_WindowCloseRequested, 59);
VYN_SLOT(ICoreWebView2Vtbl, remove_WindowCloseRequested, 60);
// Indexes run from 0 to 60, hence 61 slots.
VYN_SLOTS(ICoreWebView2Vtbl, 61);

// ICoreWebView2Controller: 3 + 23 slots; ICoreWebView2Controller2 adds 2.
#define VYN_CONTROLLER_SLOT_INDEXES(Vtbl)                \
  VYN_SLOT(Vtbl, get_IsVisible, 3);                      \
  VYN_SLOT(Vtbl, put_IsVisible, 4);                      \
  VYN_SLOT(Vtbl, get_Bounds, 5);                         \
  VYN_SLOT(Vtbl, put_Bounds, 6);                         \
  VYN_SLOT(Vtbl, get_ZoomFactor, 7);                     \
  VYN_SLOT(Vtbl, put_ZoomFactor, 8);                     \
  VYN_SLOT(Vtbl, add_ZoomFactorChanged, 9);              \
  VYN_SLOT(Vtbl, remove_ZoomFactorChanged, 10);          \
  VYN_SLOT(Vtbl, SetBoundsAndZoomFactor, 11);            \
  VYN_SLOT(Vtbl, MoveFocus, 12);                         \
  VYN_SLOT(Vtbl, add_MoveFocusRequested, 13);            \
  VYN_SLOT(Vtbl, remove_MoveFocusRequested, 14);         \
  VYN_SLOT(Vtbl, add_GotFocus, 15);                      \
  VYN_SLOT(Vtbl, remove_GotFocus, 16);                   \
  VYN_SLOT(Vtbl, add_LostFocus, 17);                     \
  VYN_SLOT(Vtbl, remove_LostFocus, 18);                  \
  VYN_SLOT(Vtbl, add_AcceleratorKeyPressed, 19);         \
  VYN_SLOT(Vtbl, remove_AcceleratorKeyPressed, 20);      \
  VYN_SLOT(Vtbl, get_ParentWindow, 21);                  \
  VYN_SLOT(Vtbl, put_ParentWindow, 22);                  \
  VYN_SLOT(Vtbl, NotifyParentWindowPositionChanged, 23); \
  VYN_SLOT(Vtbl, Close, 24);                             \
  VYN_SLOT(Vtbl, get_CoreWebView2, 25)
// The list is applied to each controller version, so the base part of the second is proved to lie
// where the first has it. The macro argument is expanded before it is turned into text, so a
// failure message names the actual vtable, such as ICoreWebView2Controller2Vtbl::Close.
VYN_CONTROLLER_SLOT_INDEXES(ICoreWebView2ControllerVtbl);
VYN_SLOTS(ICoreWebView2ControllerVtbl, 26);
VYN_CONTROLLER_SLOT_INDEXES(ICoreWebView2Controller2Vtbl);
// The additions begin at 26, which is the slot count of the first version just checked: a derived
// vtable goes on exactly where its base ends.
VYN_SLOT(ICoreWebView2Controller2Vtbl, get_DefaultBackgroundColor, 26);
VYN_SLOT(ICoreWebView2Controller2Vtbl, put_DefaultBackgroundColor, 27);
VYN_SLOTS(ICoreWebView2Controller2Vtbl, 28);
#undef VYN_CONTROLLER_SLOT_INDEXES

// ICoreWebView2Environment: 3 + 5 slots.
VYN_SLOT(ICoreWebView2EnvironmentVtbl, CreateCoreWebView2Controller, 3);
// Comes after CreateCoreWebView2Controller at 3. Both create objects, but this one returns its
// object directly and the other through a handler.
VYN_SLOT(ICoreWebView2EnvironmentVtbl, CreateWebResourceResponse, 4);
VYN_SLOT(ICoreWebView2EnvironmentVtbl, get_BrowserVersionString, 5);
VYN_SLOT(ICoreWebView2EnvironmentVtbl, add_NewBrowserVersionAvailable, 6);
VYN_SLOT(ICoreWebView2EnvironmentVtbl, remove_NewBrowserVersionAvailable, 7);
// Three of IUnknown and five of its own, so the last index is 7. Methods of later environment
// versions would need a new vtable and not a larger number here.
VYN_SLOTS(ICoreWebView2EnvironmentVtbl, 8);

// ICoreWebView2Settings: 3 + 18 slots; Settings2 adds 2, Settings3 2,
// Settings4 4, Settings5 2.
#define VYN_SETTINGS_SLOT_INDEXES(Vtbl)                  \
  VYN_SLOT(Vtbl, get_IsScriptEnabled, 3);                \
  VYN_SLOT(Vtbl, put_IsScriptEnabled, 4);                \
  VYN_SLOT(Vtbl, get_IsWebMessageEnabled, 5);            \
  VYN_SLOT(Vtbl, put_IsWebMessageEnabled, 6);            \
  VYN_SLOT(Vtbl, get_AreDefaultScriptDialogsEnabled, 7); \
  VYN_SLOT(Vtbl, put_AreDefaultScriptDialogsEnabled, 8); \
  VYN_SLOT(Vtbl, get_IsStatusBarEnabled, 9);             \
  VYN_SLOT(Vtbl, put_IsStatusBarEnabled, 10);            \
  VYN_SLOT(Vtbl, get_AreDevToolsEnabled, 11);            \
  VYN_SLOT(Vtbl, put_AreDevToolsEnabled, 12);            \
  VYN_SLOT(Vtbl, get_AreDefaultContextMenusEnabled, 13); \
  VYN_SLOT(Vtbl, put_AreDefaultContextMenusEnabled, 14); \
  VYN_SLOT(Vtbl, get_AreHostObjectsAllowed, 15);         \
  VYN_SLOT(Vtbl, put_AreHostObjectsAllowed, 16);         \
  VYN_SLOT(Vtbl, get_IsZoomControlEnabled, 17);          \
  VYN_SLOT(Vtbl, put_IsZoomControlEnabled, 18);          \
  VYN_SLOT(Vtbl, get_IsBuiltInErrorPageEnabled, 19);     \
  VYN_SLOT(Vtbl, put_IsBuiltInErrorPageEnabled, 20)
// Builds on the base list and includes the second version's user-agent slots at 21 and 22, as
// there is no separate vtable on which to check them.
#define VYN_SETTINGS3_SLOT_INDEXES(Vtbl)                    \
  VYN_SETTINGS_SLOT_INDEXES(Vtbl);                          \
  VYN_SLOT(Vtbl, get_UserAgent, 21);                        \
  VYN_SLOT(Vtbl, put_UserAgent, 22);                        \
  VYN_SLOT(Vtbl, get_AreBrowserAcceleratorKeysEnabled, 23); \
  VYN_SLOT(Vtbl, put_AreBrowserAcceleratorKeysEnabled, 24)
// Contains the third version's list, which contains the base list, so one line checks all
// positions from 3 to 28.
#define VYN_SETTINGS4_SLOT_INDEXES(Vtbl)             \
  VYN_SETTINGS3_SLOT_INDEXES(Vtbl);                  \
  VYN_SLOT(Vtbl, get_IsPasswordAutosaveEnabled, 25); \
  VYN_SLOT(Vtbl, put_IsPasswordAutosaveEnabled, 26); \
  VYN_SLOT(Vtbl, get_IsGeneralAutofillEnabled, 27);  \
  VYN_SLOT(Vtbl, put_IsGeneralAutofillEnabled, 28)
// The four settings vtables are written out separately, so each is checked from its first own
// slot. That proves a base method has the same index in all versions, which a call through a later
// version relies on.
VYN_SETTINGS_SLOT_INDEXES(ICoreWebView2SettingsVtbl);
VYN_SLOTS(ICoreWebView2SettingsVtbl, 21);
VYN_SETTINGS3_SLOT_INDEXES(ICoreWebView2Settings3Vtbl);
VYN_SLOTS(ICoreWebView2Settings3Vtbl, 25);
VYN_SETTINGS4_SLOT_INDEXES(ICoreWebView2Settings4Vtbl);
VYN_SLOTS(ICoreWebView2Settings4Vtbl, 29);
// The fifth version is checked with the fourth's list, and its two new slots are then added by
// hand, as no later vtable here would reuse a list for them.
VYN_SETTINGS4_SLOT_INDEXES(ICoreWebView2Settings5Vtbl);
VYN_SLOT(ICoreWebView2Settings5Vtbl, get_IsPinchZoomEnabled, 29);
VYN_SLOT(ICoreWebView2Settings5Vtbl, put_IsPinchZoomEnabled, 30);
// Two more than the 29 of the fourth version. A further version would start its own slots at index
// 31.
VYN_SLOTS(ICoreWebView2Settings5Vtbl, 31);
#undef VYN_SETTINGS4_SLOT_INDEXES
#undef VYN_SETTINGS3_SLOT_INDEXES
#undef VYN_SETTINGS_SLOT_INDEXES

// The plain data interfaces from here on have one version each, so their indexes are written
// directly without a shared list.
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, get_Uri, 3);
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, put_Uri, 4);
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, get_Method, 5);
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, put_Method, 6);
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, get_Content, 7);
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, put_Content, 8);
VYN_SLOT(ICoreWebView2WebResourceRequestVtbl, get_Headers, 9);
VYN_SLOTS(ICoreWebView2WebResourceRequestVtbl, 10);

// The response starts with its content at 3, while the request has its address there. The two
// interfaces share some method names but no positions for them: get_Content is 7 in a request and
// 3 in a response.
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, get_Content, 3);
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, put_Content, 4);
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, get_Headers, 5);
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, get_StatusCode, 6);
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, put_StatusCode, 7);
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, get_ReasonPhrase, 8);
VYN_SLOT(ICoreWebView2WebResourceResponseVtbl, put_ReasonPhrase, 9);
VYN_SLOTS(ICoreWebView2WebResourceResponseVtbl, 10);

// Several arguments interfaces have get_Uri at 3, but the slots after it differ, so a pointer to
// one kind of arguments cannot stand in for another.
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, get_Uri, 3);
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, get_IsUserInitiated, 4);
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, get_IsRedirected, 5);
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, get_RequestHeaders, 6);
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, get_Cancel, 7);
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, put_Cancel, 8);
VYN_SLOT(ICoreWebView2NavigationStartingEventArgsVtbl, get_NavigationId, 9);
VYN_SLOTS(ICoreWebView2NavigationStartingEventArgsVtbl, 10);

VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_Uri, 3);
// Confirms the unusual order noted at the vtable: put_NewWindow at 4 before get_NewWindow at 5,
// and put_Handled at 6 before get_Handled at 7.
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, put_NewWindow, 4);
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_NewWindow, 5);
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, put_Handled, 6);
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_Handled, 7);
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_IsUserInitiated, 8);
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, GetDeferral, 9);
VYN_SLOT(ICoreWebView2NewWindowRequestedEventArgsVtbl, get_WindowFeatures, 10);
VYN_SLOTS(ICoreWebView2NewWindowRequestedEventArgsVtbl, 11);

// Source, JSON and string are all read through an LPWSTR*, so a mistaken order among these three
// would compile and yield the wrong text; the indexes are the only check on it.
VYN_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_Source, 3);
VYN_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_WebMessageAsJson, 4);
VYN_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, TryGetWebMessageAsString, 5);
VYN_SLOTS(ICoreWebView2WebMessageReceivedEventArgsVtbl, 6);

VYN_SLOT(ICoreWebView2WebResourceRequestedEventArgsVtbl, get_Request, 3);
VYN_SLOT(ICoreWebView2WebResourceRequestedEventArgsVtbl, get_Response, 4);
VYN_SLOT(ICoreWebView2WebResourceRequestedEventArgsVtbl, put_Response, 5);
// GetDeferral has no common position: it is 6 here, 9 for new windows and 8 for permissions.
VYN_SLOT(ICoreWebView2WebResourceRequestedEventArgsVtbl, GetDeferral, 6);
VYN_SLOT(ICoreWebView2WebResourceRequestedEventArgsVtbl, get_ResourceContext, 7);
VYN_SLOTS(ICoreWebView2WebResourceRequestedEventArgsVtbl, 8);

VYN_SLOT(ICoreWebView2ProcessFailedEventArgsVtbl, get_ProcessFailedKind, 3);
// The smallest arguments vtable, with a single slot after IUnknown's three.
VYN_SLOTS(ICoreWebView2ProcessFailedEventArgsVtbl, 4);

VYN_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_Uri, 3);
VYN_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_PermissionKind, 4);
VYN_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_IsUserInitiated, 5);
// The getter and the setter of the state differ in taking a pointer or a value. With 6 and 7
// exchanged, the decision's number would be used as an address.
VYN_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_State, 6);
VYN_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, put_State, 7);
VYN_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, GetDeferral, 8);
VYN_SLOTS(ICoreWebView2PermissionRequestedEventArgsVtbl, 9);

// Every handler: IUnknown and Invoke.
#define VYN_HANDLER_SLOTS(Vtbl) \
  VYN_SLOT(Vtbl, Invoke, 3);    \
  VYN_SLOTS(Vtbl, 4)
// A handler has Invoke at 3 and nothing after it, so its vtable has 4 slots. Each handler defined
// with VYN_HANDLER needs its line here, as nothing else checks that its layout is complete.
VYN_HANDLER_SLOTS(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2NavigationStartingEventHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2NewWindowRequestedEventHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2WebMessageReceivedEventHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2WebResourceRequestedEventHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2ProcessFailedEventHandlerVtbl);
VYN_HANDLER_SLOTS(ICoreWebView2PermissionRequestedEventHandlerVtbl);
#undef VYN_HANDLER_SLOTS
#undef VYN_SLOTS
#undef VYN_SLOT

}  // namespace vyn::win32::webview2
