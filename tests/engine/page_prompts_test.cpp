// The engine's own prompts inside the page take the keyboard as they would in a window of their
// own: the password prompt of a site walks its fields with Tab, sends with Enter and gives up
// with Escape, while the browser keys that carry a modifier still reach the window.
#include <glib.h>

#include <functional>
#include <mutex>
#include <set>

#include "engine/app_fixture.h"
#include "engine_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;

// The user name and password an Authorization header carries ("Basic dXNlcjpwYXNz"): "user:pass".
// Empty for no header or another scheme.
std::string Credentials(const std::string& authorization) {
  const std::string basic = "Basic ";
  if (authorization.rfind(basic, 0) != 0) return "";
  gsize length = 0;
  guchar* decoded = g_base64_decode(authorization.c_str() + basic.size(), &length);
  std::string text(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  return text;
}

class PagePromptsTest : public BrowserOnEngineTest {
 protected:
  PagePromptsTest() {
    // Behind a password; each attempt is kept, decoded.
    server.Route("/private.html", [this](const HttpRequest& request) {
      HttpResponse response;
      const std::string given = Credentials(request.Header("authorization"));
      {
        std::lock_guard lock(mutex_);
        attempts_.push_back(given);
      }
      if (given != "alice:wonder") {
        response.status = 401;
        response.body = "<title>Who are you?</title>not without a password";
        response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"private\"");
        return response;
      }
      response.body = "<title>Private</title>welcome";
      return response;
    });
  }

  // The key pressed and released with `modifiers`, as the keyboard sends it to the window.
  void Key(guint keyval, guint modifiers = 0) {
    PressKey(GTK_WIDGET(main->gobj()), keyval, modifiers);
    RunPending();
  }
  void Type(const std::string& text) {
    TypeText(GTK_WIDGET(main->gobj()), text.c_str());
    RunPending();
  }
  // The credentials the server was sent, one entry a request of the private page ("" for none).
  std::vector<std::string> Attempts() {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

  // The prompt the engine draws inside the page, or null.
  GtkWidget* Prompt() {
    Gtk::Widget* prompt = main->WebBrowser1.Prompt();
    return prompt != nullptr ? prompt->gobj() : nullptr;
  }
  // The control of the prompt that has the focus, or null when the focus is elsewhere.
  GtkWidget* PromptFocus() {
    GtkWidget* prompt = Prompt();
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(main->gobj()));
    if (prompt == nullptr || focus == nullptr || !gtk_widget_is_ancestor(focus, prompt))
      return nullptr;
    return focus;
  }
  // What the focused control of the prompt is: "user name", "password" or another control.
  std::string Focused() {
    GtkWidget* focus = PromptFocus();
    if (focus == nullptr) return "outside the prompt";
    if (!GTK_IS_ENTRY(focus)) return G_OBJECT_TYPE_NAME(focus);
    return gtk_entry_get_visibility(GTK_ENTRY(focus)) ? "user name" : "password";
  }
  // How many controls of the prompt can take the focus.
  int PromptStops() {
    int stops = 0;
    std::function<void(GtkWidget*)> count = [&](GtkWidget* widget) {
      if (!gtk_widget_get_visible(widget)) return;
      if (gtk_widget_get_can_focus(widget)) ++stops;
      if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
          count(GTK_WIDGET(child->data));
        g_list_free(children);
      }
    };
    count(Prompt());
    return stops;
  }
  // Opens the private page and waits until the engine's prompt is on the screen, laid out, with
  // the focus in its first field.
  ::testing::AssertionResult OpenPrompt() {
    Open(*main, "/private.html");
    if (!WaitUntil(
            [&] {
              GtkWidget* focus = PromptFocus();
              return focus != nullptr && gtk_widget_get_mapped(focus) &&
                     gtk_widget_get_allocated_width(focus) > 1;
            },
            kLoadTimeout))
      return ::testing::AssertionFailure() << "no prompt came, or it has not the focus";
    RunPending();
    return ::testing::AssertionSuccess();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> attempts_;
};

TEST_F(PagePromptsTest, TabWalksThePasswordPromptAndEnterSendsIt) {
  ASSERT_TRUE(Shows(*main, "Start"));
  ASSERT_TRUE(OpenPrompt());
  ASSERT_EQ(Focused(), "user name");
  Type("alice");
  Key(GDK_KEY_Tab);
  EXPECT_EQ(Focused(), "password");
  Key(GDK_KEY_ISO_Left_Tab, kShift);
  EXPECT_EQ(Focused(), "user name");
  Key(GDK_KEY_Tab);
  Type("wonder");
  Key(GDK_KEY_Return);
  ASSERT_TRUE(Shows(*main, "Private"));
  EXPECT_EQ(Attempts(), (std::vector<std::string>{"", "alice:wonder"}));
}

TEST_F(PagePromptsTest, TabGoesRoundThePromptOnly) {
  ASSERT_TRUE(Shows(*main, "Start"));
  ASSERT_TRUE(OpenPrompt());
  const int stops = PromptStops();
  ASSERT_GE(stops, 3) << "two fields and a button at least";
  for (const auto& [keyval, modifiers] :
       {std::pair{GDK_KEY_Tab, 0u}, std::pair{GDK_KEY_ISO_Left_Tab, kShift}}) {
    SCOPED_TRACE(gdk_keyval_name(keyval));
    std::set<GtkWidget*> seen;
    for (int i = 0; i < stops; ++i) {
      Key(keyval, modifiers);
      ASSERT_NE(PromptFocus(), nullptr) << "Tab left the prompt after " << i + 1 << " steps";
      seen.insert(PromptFocus());
    }
    EXPECT_EQ(static_cast<int>(seen.size()), stops) << "each control once";
    EXPECT_EQ(Focused(), "user name") << "round again at the first field";
  }
}

TEST_F(PagePromptsTest, EscapeCancelsThePromptWhereverTheFocusIs) {
  ASSERT_TRUE(Shows(*main, "Start"));
  for (const bool from_the_address_box : {false, true}) {
    SCOPED_TRACE(from_the_address_box ? "from the address box" : "in the prompt");
    ASSERT_TRUE(OpenPrompt());
    if (from_the_address_box) {
      Key(GDK_KEY_l, kCtrl);  // the browser's keys with a modifier still reach the window
      ASSERT_TRUE(main->Combo1.is_focus());
    }
    Key(GDK_KEY_Escape);
    // The page shows the server's answer for those who give no password.
    EXPECT_TRUE(Shows(*main, "Who are you?"));
    EXPECT_EQ(Prompt(), nullptr);
    EXPECT_EQ(Attempts().back(), "") << "nothing was sent";
    Open(*main, "/start.html");
    ASSERT_TRUE(Shows(*main, "Start"));
  }
}

}  // namespace
}  // namespace nimbrel::test
