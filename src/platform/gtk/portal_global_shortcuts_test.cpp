// The global shortcuts portal client against a portal of the test's own on
// the private session bus: the calls a desktop sees, in order, and what its
// answers make of the shortcuts. (The real KDE portal with real keys is
// tested on kwin, in the Wayland tests.)
#include "platform/gtk/portal_global_shortcuts.h"

#include <algorithm>

#include "support/desktop_test_support.h"
#include "support/fake_bus_service.h"

namespace vyn::testing {
namespace {

using gtk::PortalGlobalShortcuts;
using State = PortalGlobalShortcuts::State;

// Only GlobalShortcuts is declared, so the client's Register call fails and it must carry on
// regardless. That is why the expected call lists start with CreateSession.
constexpr const char* kPortalXml = R"xml(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
  </interface>
</node>)xml";

// Used both as the handle given out and as the session of emitted key signals; the client drops
// signals whose path differs.
constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/test/vyn";

// A desktop's portal: each request answered at once with `code` and, for a
// session, its handle; the shortcuts it holds are listed.
struct PortalBehaviour {
  // Any value but 0 makes the client stop after CreateSession. With all the defaults the session
  // succeeds, the list is empty and BindShortcuts follows.
  guint32 create_code = 0;
  bool lists_shortcuts = false;  // already holds both (a second run)
  guint32 bind_code = 0;
  bool gives_keys = true;  // false: the desktop bound the second one to no key
};

// Answers in the portal's two stages: the method handler returns a request path made from caller
// and token, and answer() then emits the Response on it. The handler reads the options from the
// last argument, which is where all three declared methods have them.
class FakePortal {
 public:
  explicit FakePortal(PortalBehaviour behaviour)
      : behaviour_(behaviour),
        service_("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kPortalXml,
                 [this](const std::string&, GVariant* parameters) {
                   // The request object the portal documents for the token.
                   GVariant* options =
                       g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
                   const gchar* token = "none";
                   // The token is borrowed from options, so options is released only after the
                   // path has been built.
                   g_variant_lookup(options, "handle_token", "&s", &token);
                   // Repeats the client's own path rule: ":1.7" loses its colon and becomes "1_7".
                   // The path returned then equals the one already listened to, and the client
                   // need not subscribe again.
                   std::string sender = service_.caller().substr(1);
                   std::ranges::replace(sender, '.', '_');
                   const std::string path =
                       "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
                   g_variant_unref(options);
                   {
                     std::lock_guard lock(mutex_);
                     request_paths_.push_back(path);
                   }
                   return g_variant_new("(o)", path.c_str());
                 }) {
    service_.set_after_call([this](const FakeBusService::Call& call) { answer(call); });
  }
  bool serving() const { return service_.serving(); }
  std::vector<std::string> methods() {
    std::vector<std::string> names;
    for (const auto& call : service_.calls()) names.push_back(call.method);
    return names;
  }
  // Gives the printed arguments of the first call of that name, or empty text if there was none,
  // so a search in it fails the test instead of crashing it.
  std::string parameters_of(const std::string& method) {
    for (const auto& call : service_.calls()) {
      if (call.method == method) return call.parameters;
    }
    return {};
  }
  // The signature (osta{sv}) has to match what the client checks for, or the signal is ignored.
  // The time is 0 as the client does not read it.
  void press(const char* session, const char* id, bool down) {
    service_.emit("/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts",
                  down ? "Activated" : "Deactivated",
                  g_variant_new("(ost@a{sv})", session, id, guint64(0),
                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
  }

 private:
  // With all false the list is empty but still of the right type, so the client sees a valid
  // answer that holds none of its bindings and goes on to bind.
  GVariant* shortcuts(bool all) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const char* id : {"quick-note", "clipboard-panel"}) {
      if (!all) break;
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
      // With gives_keys false only "quick-note" has a key; "clipboard-panel" is listed with an
      // empty description, which the client counts as held but without a key.
      const bool keyed = behaviour_.gives_keys || std::string_view(id) == "quick-note";
      g_variant_builder_add(&properties, "{sv}", "trigger_description",
                            g_variant_new_string(keyed ? "Ctrl+Shift+Key" : ""));
      g_variant_builder_add(&list, "(s@a{sv})", id, g_variant_builder_end(&properties));
    }
    return g_variant_builder_end(&list);
  }
  void answer(const FakeBusService::Call& call) {
    std::string path;
    {
      std::lock_guard lock(mutex_);
      // The client has one request open at a time, so the newest path belongs to the call being
      // answered.
      path = request_paths_.back();
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    guint32 code = 0;
    if (call.method == "CreateSession") {
      code = behaviour_.create_code;
      // The handle is sent even along with a refusal code; the client must look at the code first.
      g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(kSession));
    } else if (call.method == "ListShortcuts") {
      g_variant_builder_add(&results, "{sv}", "shortcuts", shortcuts(behaviour_.lists_shortcuts));
    } else {
      // Of the declared methods only BindShortcuts is left here. The shortcuts go along even when
      // bind_code is a refusal, and the client must then not take them as bound.
      code = behaviour_.bind_code;
      g_variant_builder_add(&results, "{sv}", "shortcuts", shortcuts(true));
    }
    service_.emit(path, "org.freedesktop.portal.Request", "Response",
                  g_variant_new("(u@a{sv})", code, g_variant_builder_end(&results)));
  }

  PortalBehaviour behaviour_;
  std::mutex mutex_;
  std::vector<std::string> request_paths_;
  // Declared last, so it is built after the mutex and path list its handler uses and is destroyed
  // before them.
  FakeBusService service_;
};

// The first two flags are shift and control, so the expected trigger is "CTRL+SHIFT+space".
const Shortcut kQuickNote{true, true, false, false, "Space"};
const Shortcut kPanel{true, true, false, false, "KeyV"};

class PortalGlobalShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
  }
  void TearDown() override {
    // The client's handlers write to the fixture's keys and changes, so it goes before the fixture
    // does. Its destructor also still sends Close over the bus.
    portal.reset();
    g_object_unref(bus);
  }
  // Returns once the client has left kWaiting. The whole chain of calls runs inside pump_until, so
  // a fake desktop has to be set up before this.
  void start() {
    portal = std::make_unique<PortalGlobalShortcuts>(
        bus,
        std::vector<PortalGlobalShortcuts::Binding>{{"quick-note", "Quick note", kQuickNote},
                                                    {"clipboard-panel", "Clipboard", kPanel}},
        [this](const Shortcut& shortcut, KeyState state) {
          // Records the key name with its direction, so a press of Ctrl+Shift+V is kept as "KeyV
          // down".
          keys.push_back(shortcut.key + (state == KeyState::Pressed ? " down" : " up"));
        },
        [this] { ++changes; });
    ASSERT_TRUE(pump_until([&] { return portal->state() != State::kWaiting; }));
  }

  GDBusConnection* bus = nullptr;
  std::unique_ptr<PortalGlobalShortcuts> portal;
  std::vector<std::string> keys;
  int changes = 0;
};

TEST_F(PortalGlobalShortcutsTest, WithoutAPortalTheShortcutsAreUnavailable) {
  start();
  EXPECT_EQ(portal->state(), State::kUnavailable);
  // Nobody owns the portal's name, so the bus itself answers with this error. Register fails in
  // the same way first but is ignored; the reason comes from CreateSession.
  EXPECT_NE(portal->reason().find("ServiceUnknown"), std::string::npos) << portal->reason();
  // One change shows that the failed Register did not settle the state on its own.
  EXPECT_EQ(changes, 1);
}

TEST_F(PortalGlobalShortcutsTest, AListedInterfaceThatMakesNoSessionIsUnavailable) {
  FakePortal desktop({.create_code = 2});
  ASSERT_TRUE(desktop.serving());
  start();
  EXPECT_EQ(portal->state(), State::kUnavailable);
  EXPECT_NE(portal->reason().find("answer 2"), std::string::npos) << portal->reason();
  // After the refusal neither ListShortcuts nor BindShortcuts may be sent, as there is no session
  // to name in them.
  EXPECT_EQ(desktop.methods(), std::vector<std::string>{"CreateSession"});
}

// Follows the first run on a desktop: the session is made, the list comes back empty, and the
// shortcuts are bound. Key signals are then sent to check their order and their session.
TEST_F(PortalGlobalShortcutsTest, ANewSessionBindsTheShortcutsAndTheirKeysArrive) {
  FakePortal desktop({});
  ASSERT_TRUE(desktop.serving());
  start();
  EXPECT_EQ(portal->state(), State::kBound) << portal->reason();
  EXPECT_EQ(portal->session_path(), kSession);
  EXPECT_EQ(desktop.methods(),
            (std::vector<std::string>{"CreateSession", "ListShortcuts", "BindShortcuts"}));
  // The session's token is fixed, and the shortcuts go with it (what
  // Plasma 5.27 registers), each with its preferred keys.
  const std::string created = desktop.parameters_of("CreateSession");
  EXPECT_NE(created.find("'session_handle_token': <'vyn_global_shortcuts'>"), std::string::npos)
      << created;
  EXPECT_NE(created.find("'preferred_trigger': <'CTRL+SHIFT+space'>"), std::string::npos)
      << created;
  EXPECT_NE(desktop.parameters_of("BindShortcuts").find("'CTRL+SHIFT+v'"), std::string::npos);
  EXPECT_TRUE(portal->without_keys().empty());

  desktop.press(kSession, "clipboard-panel", true);
  desktop.press(kSession, "clipboard-panel", false);
  desktop.press("/org/freedesktop/portal/desktop/session/test/other", "quick-note", true);
  desktop.press(kSession, "quick-note", true);
  ASSERT_TRUE(pump_until([&] { return keys.size() == 3; })) << ::testing::PrintToString(keys);
  // The extra wait is needed: had the foreign press been accepted, the first three entries would
  // look just as expected, and only a fourth, "Space down" again, would show it.
  pump_for(0.1);
  EXPECT_EQ(keys, (std::vector<std::string>{"KeyV down", "KeyV up", "Space down"}))
      << "another session's keys are not ours";
}

// The listing names both ids, so take_keys() returns true and listed() settles as bound without
// sending BindShortcuts, which is what would ask the person.
TEST_F(PortalGlobalShortcutsTest, ShortcutsTheDesktopHoldsAlreadyAreNotAskedForAgain) {
  FakePortal desktop({.lists_shortcuts = true});
  start();
  EXPECT_EQ(portal->state(), State::kBound);
  EXPECT_EQ(desktop.methods(), (std::vector<std::string>{"CreateSession", "ListShortcuts"}));
}

TEST_F(PortalGlobalShortcutsTest, DeclinedOrBoundWithoutKeysIsSaid) {
  {
    FakePortal desktop({.bind_code = 1});
    start();
    EXPECT_EQ(portal->state(), State::kUnavailable);
    EXPECT_EQ(portal->reason(), "the shortcuts were declined");
    // The first client goes while its desktop still serves, before the second desktop takes the
    // same bus name.
    portal.reset();
  }
  FakePortal desktop({.gives_keys = false});
  start();
  EXPECT_EQ(portal->state(), State::kBound);
  // Binding succeeds although one key is missing. The shortcut is reported by its description,
  // "Clipboard", not by its id "clipboard-panel".
  EXPECT_EQ(portal->without_keys(), std::vector<std::string>{"Clipboard"});
}

// Covers each way a key name is turned: "Space" and "Enter" by name, "KeyV" to a small letter,
// "Digit1" to its digit, and "F1" unchanged. The F1 case also fixes the order ALT before LOGO.
TEST(PortalTriggerTest, NamesTheKeysAsTheShortcutsSpecificationDoes) {
  const struct {
    Shortcut shortcut;
    const char* trigger;
  } cases[] = {
      {{true, true, false, false, "Space"}, "CTRL+SHIFT+space"},
      {{true, true, false, false, "KeyV"}, "CTRL+SHIFT+v"},
      {{false, false, true, true, "F1"}, "ALT+LOGO+F1"},
      {{false, true, false, false, "Digit1"}, "CTRL+1"},
      {{false, true, false, false, "Enter"}, "CTRL+Return"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(PortalGlobalShortcuts::trigger(each.shortcut), each.trigger)
        << each.shortcut.text_form();
  }
}

}  // namespace
}  // namespace vyn::testing
