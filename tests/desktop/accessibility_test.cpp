// The browser's window as a screen reader reads it: its accessibility tree over AT-SPI, on an
// accessibility bus of the test's own.
#include <atspi/atspi.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "desktop/desktop_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// One object of the tree as read over the bus.
struct Node {
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::string name;
  bool visible = false;
  bool showing = false;
  bool focusable = false;
  std::vector<std::string> actions;
  AtspiAccessible* object = nullptr;  // held by the test's `held`
};

class AccessibilityTest : public DesktopTest {
 protected:
  AccessibilityTest() {
    // The accessibility bus: a bus daemon with at-spi2-core's own configuration, which starts
    // the registry when the browser first registers. Everything here finds it by its address.
    // Neither writes to the test's output, which would stay open while the registry lives.
    address_ = "unix:path=" + (session.home / "a11y-bus");
    setenv("AT_SPI_BUS_ADDRESS", address_.c_str(), 1);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
      if (std::string(*variable).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
        environment.push_back(*variable);
    // No session bus for the registry either: it must not go looking for one.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" +
                          session.environment.at("DBUS_SESSION_BUS_ADDRESS"));
    std::vector<const gchar*> envp;
    for (const std::string& variable : environment) envp.push_back(variable.c_str());
    envp.push_back(nullptr);
    const std::string address_option = "--address=" + address_;
    const gchar* argv[] = {"dbus-daemon", "--config-file=/usr/share/defaults/at-spi2/accessibility.conf",
                           address_option.c_str(), "--nofork", nullptr};
    GError* error = nullptr;
    started_ = g_spawn_async(nullptr, const_cast<gchar**>(argv), const_cast<gchar**>(envp.data()),
                             static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                      G_SPAWN_STDOUT_TO_DEV_NULL |
                                                      G_SPAWN_STDERR_TO_DEV_NULL),
                             nullptr, nullptr, &daemon_, &error);
    if (error != nullptr) {
      why_ = error->message;
      g_error_free(error);
    }
    // The browser with its bridge to the bus: the test environment turns it off elsewhere.
    session.environment["NO_AT_BRIDGE"] = "";
    session.environment["GTK_A11Y"] = "";
    session.environment["AT_SPI_BUS_ADDRESS"] = address_;
  }
  ~AccessibilityTest() override {
    for (AtspiAccessible* object : held_) g_object_unref(object);
    if (listener_ != nullptr) g_object_unref(listener_);
    if (started_) {
      EndRegistry();
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
      g_spawn_close_pid(daemon_);
    }
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "no accessibility bus: " << why_;
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(session.home / "a11y-bus"); }));
    ASSERT_EQ(atspi_init(), 0);
  }

  // The registry the bus started outlives the bus: it is ended by the process the bus names.
  void EndRegistry() {
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus == nullptr) return;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.a11y.atspi.Registry"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) {
      guint32 pid = 0;
      g_variant_get(reply, "(u)", &pid);
      g_variant_unref(reply);
      if (pid > 1) kill(static_cast<pid_t>(pid), SIGTERM);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }

  AtspiAccessible* Held(AtspiAccessible* object) {
    if (object != nullptr) held_.push_back(object);
    return object;
  }

  // The browser's application on the bus, once it has `frames` windows.
  AtspiAccessible* Browser(int frames) {
    AtspiAccessible* found = nullptr;
    WaitUntil(
        [&] {
          AtspiAccessible* desktop = Held(atspi_get_desktop(0));
          const int count = atspi_accessible_get_child_count(desktop, nullptr);
          for (int i = 0; i < count && found == nullptr; ++i) {
            AtspiAccessible* app = Held(atspi_accessible_get_child_at_index(desktop, i, nullptr));
            if (app == nullptr) continue;
            atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
            gchar* name = atspi_accessible_get_name(app, nullptr);
            const bool ours = name != nullptr && std::string(name) == "nimbrel";
            g_free(name);
            if (ours && atspi_accessible_get_child_count(app, nullptr) == frames) found = app;
          }
          return found != nullptr;
        },
        kShowTimeout);
    return found;
  }

  Node Read(AtspiAccessible* object) {
    Node node;
    node.object = object;
    node.role = atspi_accessible_get_role(object, nullptr);
    gchar* name = atspi_accessible_get_name(object, nullptr);
    node.name = name != nullptr ? name : "";
    g_free(name);
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    node.visible = atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
    node.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    node.focusable = atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    g_object_unref(states);
    if (AtspiAction* action = atspi_accessible_get_action_iface(object)) {
      const int count = atspi_action_get_n_actions(action, nullptr);
      for (int i = 0; i < count; ++i) {
        gchar* action_name = atspi_action_get_action_name(action, i, nullptr);
        node.actions.push_back(action_name != nullptr ? action_name : "");
        g_free(action_name);
      }
      g_object_unref(action);
    }
    return node;
  }

  // Every object under `object`, depth first, but the page, which is the engine's own, and a
  // combo box's drop-down menu, which exists while it is closed.
  void ReadTree(AtspiAccessible* object, std::vector<Node>& nodes) {
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count; ++i) {
      AtspiAccessible* child = Held(atspi_accessible_get_child_at_index(object, i, nullptr));
      if (child == nullptr) continue;
      const Node node = Read(child);
      // The page (a filler until its own process joins the bus) tells its own states.
      if (node.role == ATSPI_ROLE_MENU || node.role == ATSPI_ROLE_FILLER) continue;
      nodes.push_back(node);
      if (node.role == ATSPI_ROLE_PANEL || node.role == ATSPI_ROLE_COMBO_BOX) ReadTree(child, nodes);
    }
  }

  std::string address_;
  std::string why_;
  bool started_ = false;
  GPid daemon_ = 0;
  std::vector<AtspiAccessible*> held_;
  AtspiEventListener* listener_ = nullptr;
};

TEST_F(AccessibilityTest, TheTreeNamesEveryControlOnceAndItsActionsRunTheirCommands) {
  Page("/start.html", "Start Page");
  StoreStartupPage(server.Url("/start.html"));
  auto browser = Launch({});
  ASSERT_TRUE(WaitForWindows({"Start Page"})) << DescribeWindows() << browser->Errors();
  AtspiAccessible* app = Browser(1);
  ASSERT_NE(app, nullptr) << browser->Errors();
  AtspiAccessible* frame = Held(atspi_accessible_get_child_at_index(app, 0, nullptr));
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitUntil([&] {
    return atspi_accessible_get_role(frame, nullptr) == ATSPI_ROLE_FRAME;
  }));

  std::vector<Node> nodes;
  ReadTree(frame, nodes);
  std::map<std::string, const Node*> buttons;
  for (const Node& node : nodes)
    if (node.role == ATSPI_ROLE_PUSH_BUTTON) {
      EXPECT_EQ(buttons.count(node.name), 0u) << "twice: " << node.name;
      buttons[node.name] = &node;
    }
  const std::vector<std::string> expected = {
      "New Window", "Backward", "Forward", "Stop", "Refresh", "Home", "Favorites", "Clear History",
      "Save", "Popup Enable/Disable", "Print", "Copy", "Cut", "Help!", "Settings", "Go", "Search",
      "Clear all Favorites", "Open " + std::string("https://webkitgtk.org/"),
      "Open " + std::string("https://www.gtk.org/")};
  for (const std::string& name : expected) {
    ASSERT_EQ(buttons.count(name), 1u) << "no button " << name;
    const Node& button = *buttons[name];
    EXPECT_TRUE(button.focusable) << name;
    EXPECT_TRUE(button.showing) << name;
    EXPECT_THAT(button.actions, ElementsAre("click")) << name;
    EXPECT_EQ(atspi_accessible_get_child_count(button.object, nullptr), 0) << name;
  }
  EXPECT_EQ(buttons.size(), expected.size());

  // The boxes are named; the status label is the status bar; nothing hidden is there.
  std::multiset<std::pair<AtspiRole, std::string>> named;
  for (const Node& node : nodes) {
    EXPECT_TRUE(node.visible) << "hidden: " << node.name << " (" << node.role << ")";
    if (!node.name.empty()) named.insert({node.role, node.name});
  }
  EXPECT_EQ(named.count({ATSPI_ROLE_TEXT, "Address"}), 1u);
  EXPECT_EQ(named.count({ATSPI_ROLE_TEXT, "Search"}), 1u);
  EXPECT_EQ(named.count({ATSPI_ROLE_STATUS_BAR, "Status"}), 1u);
  for (const auto& [role, name] : named) EXPECT_EQ(named.count({role, name}), 1u) << name;
  // The hidden check box, buttons and quick favorites list are not there.
  int combo_boxes = 0;
  for (const Node& node : nodes) {
    EXPECT_NE(node.role, ATSPI_ROLE_CHECK_BOX) << node.name;
    combo_boxes += node.role == ATSPI_ROLE_COMBO_BOX ? 1 : 0;
  }
  EXPECT_EQ(combo_boxes, 1) << "the search box's only";
  EXPECT_EQ(buttons.count("Go!"), 0u);

  // The status bar announces what the page's load says.
  static std::vector<std::string> announced;
  listener_ = atspi_event_listener_new(
      [](AtspiEvent* event, void*) {
        if (atspi_accessible_get_role(event->source, nullptr) == ATSPI_ROLE_STATUS_BAR &&
            G_VALUE_HOLDS_STRING(&event->any_data))
          announced.push_back(g_value_get_string(&event->any_data));
        g_boxed_free(ATSPI_TYPE_EVENT, event);
      },
      nullptr, nullptr);
  ASSERT_TRUE(atspi_event_listener_register(listener_, "object:text-changed:insert", nullptr));
  // Home, by its action: the start page loads again.
  AtspiAction* home = atspi_accessible_get_action_iface(buttons["Home"]->object);
  ASSERT_TRUE(atspi_action_do_action(home, 0, nullptr));
  g_object_unref(home);
  EXPECT_TRUE(WaitUntil([&] { return !announced.empty() && announced.back() == "Done"; }, kShowTimeout))
      << ::testing::PrintToString(announced);
  EXPECT_THAT(announced, Contains("Loading " + server.Url("/start.html") + "…"));
  EXPECT_EQ(server.RequestCount("/start.html"), 2);

  // New Window, by its action: a second window.
  AtspiAction* new_window = atspi_accessible_get_action_iface(buttons["New Window"]->object);
  ASSERT_TRUE(atspi_action_do_action(new_window, 0, nullptr));
  g_object_unref(new_window);
  EXPECT_NE(Browser(2), nullptr) << "no second window";
}

}  // namespace
}  // namespace nimbrel::test
