/*
 * Shows a find-in-page bar in a popover hung from the page widget and drives a WebKit find
 * controller, holding its own reference to it. Typing starts a search and asks for a count. Enter,
 * Shift+Enter and the buttons step through matches, and Escape, the close button or the popover
 * closing end the search and its highlight. Match counts come back through controller signals that
 * carry this object as data; the destructor disconnects them before it releases the controller.
 */
#include "browser/engine/webkit/find_prompt.h"

#include <webkit2/webkit2.h>

#include <algorithm>

#include "platform/failure.h"

namespace nimbrel {
namespace {

// Matches ignore case, and stepping past the last match wraps to the first.
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindPrompt::FindPrompt(Gtk::Widget& page, WebKitFindController* controller)
    : controller_(WEBKIT_FIND_CONTROLLER(g_object_ref(controller))), popover_(page) {
  entry_.set_placeholder_text("Find in page");
  entry_.set_width_chars(24);
  entry_.set_activates_default(false);
  status_.set_width_chars(11);
  close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_tooltip_text("Close");
  row_.set_border_width(4);
  row_.pack_start(entry_);
  row_.pack_start(previous_, Gtk::PACK_SHRINK);
  row_.pack_start(next_, Gtk::PACK_SHRINK);
  row_.pack_start(status_, Gtk::PACK_SHRINK);
  row_.pack_start(close_, Gtk::PACK_SHRINK);
  row_.show_all();
  popover_.add(row_);
  popover_.set_position(Gtk::POS_BOTTOM);

  entry_.signal_changed().connect([this] { Search(); });
  entry_.signal_activate().connect([this] { Next(); });
  // Before the entry's own handler, which would take Enter as "activate".
  entry_.signal_key_press_event().connect([this](GdkEventKey* e) { return OnEntryKey(e); }, false);
  previous_.signal_clicked().connect([this] { Previous(); });
  next_.signal_clicked().connect([this] { Next(); });
  close_.signal_clicked().connect([this] { Close(); });
  // Clicking outside or Escape also close the popover: the highlight goes with it.
  popover_.signal_closed().connect([this] { webkit_find_controller_search_finish(controller_); });

  // The controller reports asynchronously; a C++ exception must not cross into C.
  auto on_count = +[](WebKitFindController*, guint count, gpointer self) {
    // The leading + turns each captureless lambda into a plain function pointer, which G_CALLBACK
    // can take.
    Guarded([&] { static_cast<FindPrompt*>(self)->ShowCount(count); });
  };
  auto on_failed = +[](WebKitFindController*, gpointer self) {
    // A search that finds nothing is shown as zero matches.
    Guarded([&] { static_cast<FindPrompt*>(self)->ShowCount(0); });
  };
  // The ids are kept so the destructor can cut these handlers. Without that, a late signal would
  // call into a FindPrompt that is gone.
  handlers_.push_back(g_signal_connect(controller_, "counted-matches", G_CALLBACK(on_count), this));
  handlers_.push_back(
      g_signal_connect(controller_, "failed-to-find-text", G_CALLBACK(on_failed), this));
}

FindPrompt::~FindPrompt() {
  // Disconnects only the ids that are still connected.
  for (const auto id : handlers_)
    if (g_signal_handler_is_connected(controller_, id))
      g_signal_handler_disconnect(controller_, id);
  g_object_unref(controller_);
}

void FindPrompt::Open() {
  const Gtk::Widget* page = popover_.get_relative_to();
  // With no page to point at, a width of 1 leads through std::max to x = 0.
  const int width = page ? page->get_allocated_width() : 1;
  // Hangs from the page's top-right corner, clear of the scroll bar.
  popover_.set_pointing_to(Gdk::Rectangle(std::max(0, width - 48), 0, 1, 1));
  popover_.popup();
  entry_.grab_focus();
  // Selecting the whole text lets new typing replace the old search. Rerunning Search restores the
  // highlight that Close cleared.
  entry_.select_region(0, -1);
  if (!entry_.get_text().empty()) Search();
}

void FindPrompt::Close() {
  popover_.popdown();
  webkit_find_controller_search_finish(controller_);
}

bool FindPrompt::IsOpen() const {
  return popover_.get_visible();
}

void FindPrompt::Next() {
  if (entry_.get_text().empty()) return;
  webkit_find_controller_search_next(controller_);
}

void FindPrompt::Previous() {
  if (entry_.get_text().empty()) return;
  webkit_find_controller_search_previous(controller_);
}

void FindPrompt::Search() {
  const std::string text = entry_.get_text();
  if (text.empty()) {
    webkit_find_controller_search_finish(controller_);
    status_.set_text("");
    return;
  }
  // G_MAXUINT sets no cap on matches. The count arrives later through "counted-matches" and
  // reaches ShowCount.
  webkit_find_controller_search(controller_, text.c_str(), kFindOptions, G_MAXUINT);
  webkit_find_controller_count_matches(controller_, text.c_str(), kFindOptions, G_MAXUINT);
}

bool FindPrompt::OnEntryKey(GdkEventKey* event) {
  // Masking with the default modifier mask keeps Caps Lock or Num Lock from stopping Shift+Enter.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  // Only Shift+Enter is taken here. Plain Enter returns false and goes on to the entry's activate,
  // which calls Next.
  if (enter && modifiers == GDK_SHIFT_MASK) {
    Previous();
    return true;
  }
  if (event->keyval == GDK_KEY_Escape) {
    Close();
    return true;
  }
  return false;
}

void FindPrompt::ShowCount(unsigned count) {
  if (entry_.get_text().empty()) return;  // a late answer for text that is gone
  // A count of 3 shows "3 matches".
  if (count == 0)
    status_.set_text("No matches");
  else if (count == 1)
    status_.set_text("1 match");
  else
    status_.set_text(std::to_string(count) + " matches");
}

}  // namespace nimbrel
