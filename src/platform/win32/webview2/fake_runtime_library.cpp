// A stand-in for the runtime's EmbeddedBrowserWebView.dll, built for tests:
// it exports the environment-creation function under the runtime's name and
// answers through the handler as the runtime would, with an error naming
// what it was given, so a test sees the call arrive intact.
#include <windows.h>

#include <cwchar>

#include "platform/win32/webview2/webview2_api.h"

using vyn::win32::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace {
wchar_t g_user_data_folder[MAX_PATH];
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::wcsncpy(g_user_data_folder, user_data_folder != nullptr ? user_data_folder : L"",
               MAX_PATH - 1);
  // The answer tells the test what arrived: 0x8000 set when the running
  // instance is checked, the runtime kind in the low bits, 0x4000 when
  // options were passed.
  const HRESULT answer =
      MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF,
                   (check_running_instance ? 0x8000 : 0) | (options != nullptr ? 0x4000 : 0) |
                       (runtime_kind & 0xff));
  return handler->lpVtbl->Invoke(handler, answer, nullptr);
}

extern "C" __declspec(dllexport) const wchar_t* LastUserDataFolder() { return g_user_data_folder; }
