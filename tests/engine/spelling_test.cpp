// Spell checking in page text fields on the real engine: a misspelt word typed into a text area
// gets the dictionary's suggestions in the page's context menu.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <set>
#include <string>

#include "engine/engine_fixture.h"

namespace nimbrel::test {
namespace {

class SpellingTest : public EngineTest {};

TEST_F(SpellingTest, AMisspeltWordGetsSuggestionsInTheContextMenu) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown,
                   Page("/form.html", "Form",
                        "<textarea id=\"t\" style=\"position:absolute;left:0;top:0;width:600px;"
                        "height:200px;font-size:40px;margin:0;padding:0;border:0\"></textarea>"),
                   "Form"));
  WebKitWebView* view = shown->view();
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(webkit_web_view_get_context(view)));

  // What the menu offers each time it opens, kept from WebKit's own signal; the menu itself
  // is not shown.
  struct Offer {
    int menus = 0;
    std::set<std::string> guesses;
  } offer;
  const gulong handler = g_signal_connect(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     gpointer data) -> gboolean {
        auto& offer = *static_cast<Offer*>(data);
        ++offer.menus;
        for (GList* node = webkit_context_menu_get_items(menu); node != nullptr;
             node = node->next) {
          auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
          if (webkit_context_menu_item_get_stock_action(item) !=
              WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS)
            continue;
          // The guess is the item's text, which only its GtkAction tells.
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          offer.guesses.insert(gtk_action_get_label(webkit_context_menu_item_get_action(item)));
          G_GNUC_END_IGNORE_DEPRECATIONS
        }
        return TRUE;
      }),
      &offer);

  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_grab_focus(widget);
  ASSERT_EQ(RunScript(view, "document.getElementById('t').focus(); document.activeElement.id"),
            "t");
  TypeText(widget, "Speling ");
  ASSERT_TRUE(WaitUntil(
      [&] { return RunScript(view, "document.getElementById('t').value") == "Speling "; },
      kLoadTimeout));

  // Checking runs beside typing: right-click the word until the menu offers guesses.
  const bool offered = WaitUntil(
      [&] {
        const int before = offer.menus;
        ClickMouse(widget, 40, 25, 3);
        WaitUntil([&] { return offer.menus > before; }, 2s);
        return !offer.guesses.empty();
      },
      kLoadTimeout);
  g_signal_handler_disconnect(view, handler);
  ASSERT_TRUE(offered) << offer.menus << " menus without a spelling guess";
  EXPECT_TRUE(offer.guesses.count("Spelling")) << "guesses: " << *offer.guesses.begin();
}

}  // namespace
}  // namespace nimbrel::test
