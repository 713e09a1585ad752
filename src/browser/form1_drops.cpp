// Links, addresses and text dropped on the address box: the box's text is replaced and the
// window goes there, as if it had been typed and sent. (Dropped on the page, they are the
// engine's: it loads a dropped link in place.)
#include <gtk/gtk.h>

#include "browser/address_box.h"
#include "browser/form1.h"

namespace nimbrel {

void form1::ConnectDrops() {
  // Links first: a file manager offers only a URI list, a page's link both a list and text.
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  gtk_target_list_add_text_targets(targets, 0);
  gtk_drag_dest_set_target_list(GTK_WIDGET(Combo1.gobj()), targets);
  gtk_target_list_unref(targets);

  // Before the entry's own handler, which would insert the text where it fell.
  Combo1.signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int,
             const Gtk::SelectionData& data, guint, guint time) {
        // Text dragged within the box itself moves there, as in any text box.
        if (Gtk::Widget::drag_get_source_widget(context) == &Combo1) return;
        g_signal_stop_emission_by_name(Combo1.gobj(), "drag-data-received");
        std::string address;
        const std::vector<Glib::ustring> uris = data.get_uris();
        if (!uris.empty())
          address = uris.front();
        else
          address = DroppedText(data.get_text().raw());
        const bool taken = !address.empty();
        context->drag_finish(taken, false, time);
        if (taken) Combo1_Drop(address);
      },
      false);
}

void form1::Combo1_Drop(const std::string& address) {
  OpenAddress(address);
}

}  // namespace nimbrel
