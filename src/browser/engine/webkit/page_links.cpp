// Links the user opens in a new window (middle-click, Ctrl+click, the context menu's items), and
// the buttons of our own pages.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

#include "browser/engine/webkit/page_requests.h"
#include "platform/failure.h"

namespace nimbrel {

struct PageRequests::Links {
  static PageRequests& Of(gpointer self) { return *static_cast<PageRequests*>(self); }

  // Only navigations and new-window requests are examined; other decisions return FALSE and are
  // left to WebKit. Returning TRUE after ignoring a decision tells WebKit it has been handled.
  static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer self) {
    gboolean handled = FALSE;
    Guarded([&] {
      if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
          type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return;
      PageRequests& requests = Of(self);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string address = uri != nullptr ? uri : "";
      // Checked before the new-window test, so the button of our page works with any click. Its
      // work runs later, after this decision has returned.
      if (!requests.action_.empty() && address == requests.action_) {
        // The button of one of our pages.
        webkit_policy_decision_ignore(decision);
        handled = TRUE;
        Later(requests.alive_, [&requests] { requests.RunAction(); });
        return;
      }
      // A link clicked with the middle button, or with Ctrl held: Ctrl+click opens a new window,
      // while a plain left click navigates as usual. An empty address is left to WebKit.
      const bool for_new_window =
          webkit_navigation_action_get_navigation_type(action) ==
              WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          (webkit_navigation_action_get_mouse_button(action) == 2 ||
           (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0);
      if (!for_new_window || address.empty()) return;
      webkit_policy_decision_ignore(decision);
      handled = TRUE;
      // The address is copied into the step, and the window is opened from the main loop only if
      // these requests still exist.
      Later(requests.alive_, [&requests, address] { requests.engine_.NewWindowForLink(address); });
    });
    return handled;
  }

  // The address a context menu item opens in a new window.
  struct MenuLink {
    std::weak_ptr<int> alive;
    PageRequests* requests;
    std::string address;
  };

  // The pointer and the address are copied out of the MenuLink before the step is queued, so the
  // step does not depend on the MenuLink's lifetime.
  static void OpenInNewWindow(GSimpleAction*, GVariant*, gpointer data) {
    const auto& link = *static_cast<MenuLink*>(data);
    Later(link.alive, [requests = link.requests, address = link.address] {
      requests->engine_.NewWindowForLink(address);
    });
  }

  // The menu's own items that open something in a new window would be the page's requests,
  // refused while pop-ups are blocked; ours are the user's.
  static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                              WebKitHitTestResult* hit, gpointer self) {
    Guarded([&] {
      const struct {
        WebKitContextMenuAction stock;
        const gchar* (*address)(WebKitHitTestResult*);
        const char* name;
        const char* label;
      } ours[] = {
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, webkit_hit_test_result_get_link_uri,
           "open-link-in-new-window", "Open Link in New _Window"},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
           webkit_hit_test_result_get_image_uri, "open-image-in-new-window",
           "Open _Image in New Window"},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
           webkit_hit_test_result_get_media_uri, "open-video-in-new-window",
           "Open _Video in New Window"},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
           webkit_hit_test_result_get_media_uri, "open-audio-in-new-window",
           "Open _Audio in New Window"},
      };
      // Found first, replaced after: the menu's list changes as items go in and out.
      std::vector<std::pair<WebKitContextMenuItem*, WebKitContextMenuItem*>> replaced;
      // Each stock item that matches an entry of the table gets a replacement bound to an action
      // carrying the hit's address. When the hit has no such address, the stock item stays.
      for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        for (const auto& kind : ours) {
          if (webkit_context_menu_item_get_stock_action(item) != kind.stock) continue;
          const gchar* address = kind.address(hit);
          if (address == nullptr) break;
          GSimpleAction* action = g_simple_action_new(kind.name, nullptr);
          // The MenuLink is deleted by the closure's destroy notify, when the handler is
          // disconnected or the action is finalized.
          g_signal_connect_data(
              action, "activate", G_CALLBACK(OpenInNewWindow),
              new MenuLink{Of(self).alive_, &Of(self), address},
              [](gpointer data, GClosure*) { delete static_cast<MenuLink*>(data); },
              GConnectFlags{});
          replaced.emplace_back(item, webkit_context_menu_item_new_from_gaction(
                                          G_ACTION(action), kind.label, nullptr));
          g_object_unref(action);
          break;
        }
      }
      // The new item goes in at the old item's current position before the old one is removed, so
      // the menu keeps its order.
      for (const auto& [old_item, new_item] : replaced) {
        const int position = g_list_index(webkit_context_menu_get_items(menu), old_item);
        webkit_context_menu_insert(menu, new_item, position);
        webkit_context_menu_remove(menu, old_item);
      }
    });
    // Returning FALSE lets the menu be shown.
    return FALSE;
  }
};

void PageRequests::ConnectLinks() {
  Connect("decide-policy", G_CALLBACK(Links::DecidePolicy));
  Connect("context-menu", G_CALLBACK(Links::ContextMenu));
}

}  // namespace nimbrel
