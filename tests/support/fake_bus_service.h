// A service on the test's private session bus, served from its own thread so
// that the code under test may call it synchronously from the GTK thread.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loop_wait.h"

namespace vyn::testing {

// The parts of well-known services the tests stand in for: the notification
// service's Notify, and the tray watcher's registration.
inline constexpr const char* kNotificationsServiceXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";
inline constexpr const char* kStatusNotifierWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  </interface>
</node>)";

class FakeBusService {
 public:
  // Answers every method call with `answer(method, parameters)` (may be null
  // for an empty reply) and records the calls.
  using Answer = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

  FakeBusService(std::string name, std::string path, std::string xml, Answer answer)
      : name_(std::move(name)),
        path_(std::move(path)),
        xml_(std::move(xml)),
        answer_(std::move(answer)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::mutex ready_mutex;
    std::unique_lock ready_lock(ready_mutex);
    std::condition_variable ready;
    bool started = false;
    // The context has to be the thread default before connect() runs, because GDBus delivers an
    // object's method calls to the context that was default when it was registered. Calls that
    // arrive before the loop runs wait in that context.
    thread_ = std::thread([&] {
      g_main_context_push_thread_default(context_);
      connect();
      {
        std::lock_guard lock(ready_mutex);
        started = true;
      }
      ready.notify_one();
      g_main_loop_run(loop_);
      if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
      }
      g_main_context_pop_thread_default(context_);
    });
    // connect() has finished by the time `started` is true, so a caller can read serving() right
    // after construction. The predicate also covers a thread that got there first and spurious
    // wake-ups.
    ready.wait(ready_lock, [&] { return started; });
  }

  ~FakeBusService() {
    // The service thread owns context_ from the push onwards, so the quit is queued for that
    // thread rather than run here. Even if the loop has not begun yet, it will find the quit
    // waiting.
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  struct Call {
    std::string method;
    std::string parameters;  // GVariant text form
    std::string sender;      // the caller's unique name
  };
  // Runs on the service's thread after each call was answered (a portal
  // answers its requests with a signal after the reply).
  void set_after_call(std::function<void(const Call&)> after) {
    std::lock_guard lock(mutex_);
    after_ = std::move(after);
  }
  // Emits `signal` of `interface` at `path` to everyone (any thread).
  void emit(const std::string& path, const std::string& interface, const std::string& signal,
            GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, path.c_str(), interface.c_str(),
                                  signal.c_str(), parameters, nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool serving() const { return serving_; }
  // Inside an answer: the unique name of the caller being answered.
  const std::string& caller() const { return caller_; }

  // Emits `signal` of `interface` from the service's object, as the service
  // itself would (takes `parameters`' floating reference).
  void emit(std::string interface, std::string signal, GVariant* parameters) {
    struct Emission {
      FakeBusService* service;
      std::string interface;
      std::string signal;
      GVariant* parameters;
    };
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* emission = static_cast<Emission*>(data);
          g_dbus_connection_emit_signal(
              emission->service->connection_, nullptr, emission->service->path_.c_str(),
              emission->interface.c_str(), emission->signal.c_str(), emission->parameters, nullptr);
          g_dbus_connection_flush_sync(emission->service->connection_, nullptr, nullptr);
          return G_SOURCE_REMOVE;
        },
        new Emission{this, std::move(interface), std::move(signal), g_variant_ref_sink(parameters)},
        [](gpointer data) {
          auto* emission = static_cast<Emission*>(data);
          g_variant_unref(emission->parameters);
          delete emission;
        });
  }

 private:
  void connect() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_ == nullptr) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          auto* service = static_cast<FakeBusService*>(self);
          gchar* text = g_variant_print(parameters, FALSE);
          const Call call{method, text, g_dbus_method_invocation_get_sender(invocation)};
          std::function<void(const Call&)> after;
          {
            std::lock_guard lock(service->mutex_);
            service->calls_.push_back(call);
            after = service->after_;
          }
          g_free(text);
          service->caller_ = call.sender;
          g_dbus_method_invocation_return_value(invocation, service->answer_(method, parameters));
          if (after) after(call);
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(connection_, path_.c_str(), node->interfaces[0], &vtable,
                                      this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned != nullptr) {
      guint32 result = 0;
      g_variant_get(owned, "(u)", &result);
      serving_ = result == 1;
      g_variant_unref(owned);
    }
  }

  std::string name_;
  std::string path_;
  std::string xml_;
  Answer answer_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  bool serving_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::function<void(const Call&)> after_;
  std::string caller_;  // the service's thread only
};

// Calls a method on the test's session bus without blocking the calling
// thread's loop (which may serve the object called): the default main
// context turns until the answer comes, 10 s at most. Null on failure.
inline GVariant* call_on_bus(const char* name, const char* path, const char* interface,
                             const char* method, GVariant* parameters) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return nullptr;
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
  } reply;
  g_dbus_connection_call(
      bus, name, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reply = static_cast<Reply*>(data);
        reply->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        reply->done = true;
      },
      &reply);
  pump_until([&] { return reply.done; });
  g_object_unref(bus);
  return reply.value;
}

// The top-level entries (id, label) of a dbusmenu "GetLayout" answer.
inline std::vector<std::pair<int, std::string>> menu_entries(GVariant* layout) {
  std::vector<std::pair<int, std::string>> items;
  // The answer has the form (revision, (id, properties, children)), with each child boxed in a
  // variant. For example (3, (0, {}, [<(7, {'label': <'Open'>}, [])>])) gives one entry, (7,
  // "Open"). Deeper levels are not visited.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_variant_get_child(child, 0, "i", &id);
    GVariant* properties = g_variant_get_child_value(child, 1);
    // The lookup borrows its text from `properties`, so the string is copied into `items` before
    // that is released. An entry without a label, such as a separator, keeps null here and gets an
    // empty text.
    const gchar* label = nullptr;
    g_variant_lookup(properties, "label", "&s", &label);
    items.emplace_back(id, label != nullptr ? label : "");
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  return items;
}

}  // namespace vyn::testing
