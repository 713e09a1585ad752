// Pop-up menus as a person uses them: the one shown, and choosing one of its items with the
// keyboard (Down until it is selected, then Enter), each key a real event dispatched by GTK.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "support/input.h"

namespace nimbrel::test {

// The pop-up menu now shown on the screen, or null.
inline GtkMenu* ShownMenu() {
  GtkMenu* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* child = GTK_IS_BIN(item->data) ? gtk_bin_get_child(GTK_BIN(item->data)) : nullptr;
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
      found = GTK_MENU(child);
  }
  g_list_free(windows);
  return found;
}

// The item's text as shown, without its mnemonic's underscore.
inline std::string MenuItemText(GtkMenuItem* item) {
  const gchar* label = gtk_menu_item_get_label(item);
  std::string text;
  for (const char* c = label != nullptr ? label : ""; *c != '\0'; ++c)
    if (*c != '_') text += *c;
  return text;
}

// The texts of the menu's items, each in brackets: "[Copy] [Paste]".
inline std::string MenuTexts(GtkMenu* menu) {
  std::string texts;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child != nullptr; child = child->next)
    if (GTK_IS_MENU_ITEM(child->data))
      texts += (texts.empty() ? "[" : " [") + MenuItemText(GTK_MENU_ITEM(child->data)) + "]";
  g_list_free(children);
  return texts;
}

// The shown item of `menu` whose text is `text`, or null.
inline GtkMenuItem* FindMenuItem(GtkMenu* menu, const std::string& text) {
  GtkMenuItem* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
    if (GTK_IS_MENU_ITEM(child->data) && gtk_widget_get_visible(GTK_WIDGET(child->data)) &&
        MenuItemText(GTK_MENU_ITEM(child->data)) == text)
      found = GTK_MENU_ITEM(child->data);
  g_list_free(children);
  return found;
}

// Chooses `item` of the shown `menu` from the keyboard: Down until it is selected, then Enter.
// False when Down never reaches it (it is insensitive, or the menu went away).
inline bool ChooseMenuItem(GtkMenu* menu, GtkMenuItem* item) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(menu));
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  const guint count = g_list_length(children);
  g_list_free(children);
  for (guint step = 0; step <= count; ++step) {
    if (gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu)) == GTK_WIDGET(item)) {
      PressKey(top, GDK_KEY_Return);
      return true;
    }
    if (!gtk_widget_get_mapped(GTK_WIDGET(menu))) return false;
    PressKey(top, GDK_KEY_Down);
  }
  return false;
}

}  // namespace nimbrel::test
