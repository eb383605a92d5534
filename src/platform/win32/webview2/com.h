// Small tools for the C-style COM interfaces of webview2_api.h: an owning
// pointer, a call helper, handler objects made from std::function, and the
// strings COM hands out. Thread-compatible.
#pragma once

#include <objbase.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/win32/webview2/webview2_api.h"

namespace vyn::win32::webview2 {

// Owns one reference to an interface.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller owns (an out parameter's).
  static ComPtr adopt(Interface* pointer) {
    ComPtr result;
    result.pointer_ = pointer;
    return result;
  }
  // Adds a reference of its own.
  static ComPtr share(Interface* pointer) {
    if (pointer != nullptr) pointer->lpVtbl->AddRef(pointer);
    return adopt(pointer);
  }
  ComPtr(const ComPtr& other) : pointer_(share(other.pointer_).detach()) {}
  ComPtr(ComPtr&& other) noexcept : pointer_(other.detach()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { reset(); }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // Releases what is held and lends the slot to an out parameter.
  Interface** put() {
    reset();
    return &pointer_;
  }
  void reset() {
    if (Interface* pointer = std::exchange(pointer_, nullptr)) pointer->lpVtbl->Release(pointer);
  }
  Interface* detach() { return std::exchange(pointer_, nullptr); }

  // The same object's `Other` interface, or null when it has none.
  template <typename Other>
  ComPtr<Other> query() const {
    Other* other = nullptr;
    if (pointer_ == nullptr || FAILED(pointer_->lpVtbl->QueryInterface(
                                   pointer_, Other::kIid, reinterpret_cast<void**>(&other)))) {
      return {};
    }
    return ComPtr<Other>::adopt(other);
  }

 private:
  Interface* pointer_ = nullptr;
};

template <typename Interface>
Interface* raw(const ComPtr<Interface>& pointer) {
  return pointer.get();
}
template <typename Interface>
Interface* raw(Interface* pointer) {
  return pointer;
}

// VYN_COM_CALL(webview, Navigate, L"https://…") calls a slot with the object
// itself as `this`.
#define VYN_COM_CALL(object, method, ...) \
  ((object)->lpVtbl->method(::vyn::win32::webview2::raw(object) __VA_OPT__(, ) __VA_ARGS__))

// A string COM allocated with CoTaskMemAlloc, freed when this goes away.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { ::CoTaskMemFree(text_); }
  LPWSTR* put() {
    ::CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring_view view() const { return text_ == nullptr ? std::wstring_view() : text_; }

 private:
  LPWSTR text_ = nullptr;
};

// A handler object (ICoreWebView2…Handler) whose Invoke runs `function`.
// Reference-counted like any COM object; exceptions never cross into the
// caller, they become E_FAIL.
template <typename Interface, typename... Args>
class Handler {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComPtr<Interface> create(Function function) {
    auto* handler = new Handler(std::move(function));
    return ComPtr<Interface>::adopt(reinterpret_cast<Interface*>(&handler->header_));
  }

 private:
  // What COM sees: the vtable pointer first, as every interface has it.
  struct Header {
    const typename Interface::Vtbl* vtbl;
    Handler* owner;
  };
  static_assert(std::is_standard_layout_v<Header> && offsetof(Header, vtbl) == 0);

  explicit Handler(Function function) : function_(std::move(function)) {}
  static Handler* self(Interface* object) { return reinterpret_cast<Header*>(object)->owner; }

  static HRESULT STDMETHODCALLTYPE query_interface(Interface* object, REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (iid == kIidUnknown || iid == Interface::kIid) {
      add_ref(object);
      *out = object;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref(Interface* object) {
    return self(object)->references_.fetch_add(1) + 1;
  }
  static ULONG STDMETHODCALLTYPE release(Interface* object) {
    Handler* handler = self(object);
    const ULONG left = handler->references_.fetch_sub(1) - 1;
    if (left == 0) delete handler;
    return left;
  }
  static HRESULT STDMETHODCALLTYPE invoke(Interface* object, Args... args) {
    try {
      return self(object)->function_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

  static constexpr typename Interface::Vtbl kVtbl{&query_interface, &add_ref, &release, &invoke};

  Header header_{&kVtbl, this};
  std::atomic<ULONG> references_{1};
  Function function_;
};

}  // namespace vyn::win32::webview2
