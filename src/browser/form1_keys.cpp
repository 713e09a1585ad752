// The keyboard and the mouse on a browser window: the keys every browser has, the page's own
// keys, the mouse's side buttons and wheel over the page, and what the user types into the
// address box.
#include "app.h"
#include "browser/address_box.h"
#include "browser/form1.h"
#include "browser/zoom.h"
#include "platform/controls.h"

namespace nimbrel {

namespace {

// How a key of the table is taken.
enum Taken : unsigned {
  kAlways = 0,     // before anything else, wherever the focus is
  kAnyShift = 1,   // Shift is ignored: the key needs it on some layouts (the plus sign)
  kPageFirst = 2,  // a key a page may want: while the page has the focus, only when it does not
};

// A key of the table: the key, the modifiers held with it, and the command it runs.
struct BrowserKey {
  guint keyval;
  guint modifiers;
  void (*command)(form1&);
  unsigned taken = kAlways;
};

bool Matches(const BrowserKey& entry, const GdkEventKey* key) {
  guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  if ((entry.taken & kAnyShift) != 0) modifiers &= ~GDK_SHIFT_MASK;
  return entry.modifiers == modifiers && entry.keyval == gdk_keyval_to_lower(key->keyval);
}

bool IsTab(guint keyval) {
  return keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab || keyval == GDK_KEY_ISO_Left_Tab;
}

bool IsEnter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

}  // namespace

void form1::ConnectKeyboard() {
  // Before the window hands the key to the focused control.
  signal_key_press_event().connect(sigc::mem_fun(*this, &form1::OnKeyPress), false);
  // Before the page sees the button or the wheel.
  WebBrowser1.widget().signal_button_press_event().connect(
      sigc::mem_fun(*this, &form1::OnPageButton), false);
  WebBrowser1.widget().signal_button_release_event().connect(
      [](GdkEventButton* button) { return button->button == 8 || button->button == 9; }, false);
  WebBrowser1.widget().signal_scroll_event().connect(sigc::mem_fun(*this, &form1::OnPageScroll),
                                                     false);

  // The address box is the user's from the moment they take it until they send it or leave it.
  // Taken: the focus comes to it by a key or a click of theirs, they click in it or press a key
  // there (OnKeyPress), or its text changes while it has the focus (an input method, a drop).
  Combo1.signal_button_press_event().connect(
      [this](GdkEventButton*) {
        address_held_ = true;
        return false;
      },
      false);
  Combo1.signal_changed().connect([this] {
    if (Combo1.is_focus() && !setting_address_) address_held_ = true;
  });
  focus_moved_ = signal_set_focus().connect([this](Gtk::Widget* focus) {
    if (focus == &Combo1) {
      if (UserIsActing()) address_held_ = true;
    } else if (std::exchange(address_held_, false)) {
      SetAddress(WebBrowser1.LocationURL());  // left unsent: the page's address again
    }
  });
  GuardAddressBox();
}

bool form1::UserIsActing() {
  GdkEvent* event = gtk_get_current_event();
  if (event == nullptr) return false;
  const GdkEventType type = gdk_event_get_event_type(event);
  GdkWindow* where = gdk_event_get_window(event);
  const bool acting =
      (type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) &&
      where != nullptr && get_window() && gdk_window_get_toplevel(where) == get_window()->gobj();
  gdk_event_free(event);
  return acting;
}

void form1::GuardAddressBox() {
  // Typing or pasting over a selection takes it out first, then inserts.
  Combo1.signal_delete_text().connect(
      [this](int start, int end) {
        if (!setting_address_) taken_out_.emplace(start, Combo1.get_chars(start, end));
      },
      false);
  Combo1.signal_insert_text().connect(
      [this](const Glib::ustring& text, int*) {
        const auto taken_out = std::exchange(taken_out_, std::nullopt);
        if (setting_address_ || Combo1.get_buffer()->get_bytes() + text.bytes() <= kAddressBoxBytes)
          return;
        g_signal_stop_emission_by_name(Combo1.gobj(), "insert-text");
        lblStatus.set_text(AddressTooLongText(Combo1.get_text_length() + text.size()));
        if (taken_out) Combo1.get_buffer()->insert_text(taken_out->first, taken_out->second);
      },
      false);
  // A change of the box ends with "changed": what it took out stays out.
  Combo1.signal_changed().connect([this] { taken_out_.reset(); });
}

bool form1::AddressFits(const std::string& address) {
  if (AddressBoxHolds(address)) return true;
  lblStatus.set_text(AddressTooLongText(CharacterCount(address)));
  return false;
}

bool form1::OnKeyPress(GdkEventKey* key) {
  // An input method composing in a box finishes with Enter or Escape before they act.
  Gtk::Widget* focus = get_focus();
  const bool enter_or_escape = IsEnter(key->keyval) || key->keyval == GDK_KEY_Escape;
  for (Gtk::Entry* box : {&Combo1, cmbsearch.get_entry()})
    if (focus == box && enter_or_escape && gtk_entry_im_context_filter_keypress(box->gobj(), key))
      return true;

  // Escape goes first to a prompt the engine shows inside the page, wherever the focus is: the
  // prompt is given up, as its Cancel button does.
  if (key->keyval == GDK_KEY_Escape && (key->state & gtk_accelerator_get_default_mod_mask()) == 0)
    if (Gtk::Widget* prompt = WebBrowser1.Prompt())
      return WebBrowser1.CancelPrompt() || PromptKey(key, prompt->gobj());

  if (focus == &Combo1) address_held_ = true;  // a key pressed in the box takes it
  const bool page = PageHasFocus();
  // Tab past the page's last link: the page hands the focus on to the window, then hands the
  // key back unused. That copy comes after the focus has left the page and must not move it on
  // once more; the page's widget declines it, as WebKit expects.
  if (const auto sent = std::exchange(page_tab_, std::nullopt); sent && !page && *sent == key) {
    gtk_widget_event(WebBrowser1.widget().gobj(), reinterpret_cast<GdkEvent*>(key));
    return true;
  }
  if (RunBrowserKey(key, page ? BrowserKeys::Always : BrowserKeys::All)) return true;
  if (!page) return false;  // the focused control, then the window's own keys
  if (Gtk::Widget* prompt = WebBrowser1.Prompt()) return PromptKey(key, prompt->gobj());

  // The page alone gets the key. What it does not use, WebKit hands back to the window as a
  // new event: that one the page's widget declines and it goes no further, so Enter on a page
  // never runs the window's default command and no key reaches the window's controls. Only the
  // browser keys a page may want run then, as the page did not.
  if (IsTab(key->keyval)) page_tab_ = SentKey(key);
  if (!SendUpToPage(focus->gobj(), key)) {
    page_tab_.reset();  // the copy came back while the page has the focus
    RunBrowserKey(key, BrowserKeys::PageFirst);  // may close this window
  }
  return true;
}

bool form1::SendUpToPage(GtkWidget* from, GdkEventKey* key) {
  GdkEvent* event = reinterpret_cast<GdkEvent*>(key);
  GtkWidget* page = WebBrowser1.widget().gobj();
  for (GtkWidget* widget = from; widget != nullptr;) {
    g_object_ref(widget);
    const bool handled = gtk_widget_event(widget, event);
    GtkWidget* parent = widget == page ? nullptr : gtk_widget_get_parent(widget);
    g_object_unref(widget);
    if (handled) return true;
    widget = parent;
  }
  return false;
}

bool form1::PromptKey(GdkEventKey* key, GtkWidget* prompt) {
  // Its mnemonics (Alt+C for Cancel), then its focused control and those holding it.
  if (gtk_window_activate_key(gobj(), key)) return true;
  Gtk::Widget* focus = get_focus();
  const bool inside = focus != nullptr && gtk_widget_is_ancestor(focus->gobj(), prompt);
  if (SendUpToPage(inside ? focus->gobj() : prompt, key)) return true;
  // Tab and Shift+Tab walk the prompt's controls and round again from the other end, as in a
  // window that holds nothing but the page; the window's own controls are not on the way.
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  if (IsTab(key->keyval) && (modifiers & ~(GDK_SHIFT_MASK | GDK_CONTROL_MASK)) == 0) {
    const bool back = (modifiers & GDK_SHIFT_MASK) != 0 || key->keyval == GDK_KEY_ISO_Left_Tab;
    const GtkDirectionType direction = back ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD;
    GtkWidget* page = WebBrowser1.widget().gobj();
    if (!gtk_widget_child_focus(page, direction) && inside) {
      for (GtkWidget* holder = gtk_widget_get_parent(focus->gobj()); holder != page;
           holder = gtk_widget_get_parent(holder))
        gtk_container_set_focus_child(GTK_CONTAINER(holder), nullptr);
      gtk_widget_child_focus(page, direction);
    }
  }
  // Nothing of the prompt's goes on to the window's controls or its default command.
  return true;
}

bool form1::InABox() {
  Gtk::Widget* focus = get_focus();
  return focus != nullptr && GTK_IS_EDITABLE(focus->gobj());
}

bool form1::PageHasFocus() {
  Gtk::Widget* focus = get_focus();
  Gtk::Widget& page = WebBrowser1.widget();
  return focus != nullptr && (focus == &page || focus->is_ancestor(page));
}

bool form1::RunBrowserKey(const GdkEventKey* key, BrowserKeys which) {
  constexpr guint kCtrl = GDK_CONTROL_MASK;
  constexpr guint kAlt = GDK_MOD1_MASK;
  constexpr guint kShift = GDK_SHIFT_MASK;
  static const BrowserKey kKeys[] = {
      {GDK_KEY_l, kCtrl, [](form1& w) { w.FocusAddress(); }},
      {GDK_KEY_d, kAlt, [](form1& w) { w.FocusAddress(); }},
      {GDK_KEY_F6, 0, [](form1& w) { w.FocusAddress(); }},
      {GDK_KEY_k, kCtrl, [](form1& w) { w.FocusSearch(); }},
      {GDK_KEY_Left, kAlt, [](form1& w) { w.Image5_Click(); }},
      {GDK_KEY_KP_Left, kAlt, [](form1& w) { w.Image5_Click(); }},
      {GDK_KEY_Right, kAlt, [](form1& w) { w.Image4_Click(); }},
      {GDK_KEY_KP_Right, kAlt, [](form1& w) { w.Image4_Click(); }},
      {GDK_KEY_Home, kAlt, [](form1& w) { w.Image2_Click(); }},
      {GDK_KEY_KP_Home, kAlt, [](form1& w) { w.Image2_Click(); }},
      {GDK_KEY_r, kCtrl, [](form1& w) { w.Image3_Click(); }},
      {GDK_KEY_F5, 0, [](form1& w) { w.Image3_Click(); }},
      {GDK_KEY_n, kCtrl, [](form1& w) { w.Image7_Click(); }},
      {GDK_KEY_n, kCtrl | kShift, [](form1& w) { w.app_.OpenBrowserWindow(std::nullopt, true); }},
      {GDK_KEY_y, kCtrl | kShift, [](form1& w) { w.app_.ShowDownloads(); }},
      {GDK_KEY_o, kCtrl | kShift, [](form1& w) { w.Image6_Click(); }},
      {GDK_KEY_e, kCtrl | kShift, [](form1& w) { w.Image10_Click(); }},
      {GDK_KEY_F1, 0, [](form1& w) { w.Image20_Click(); }, kPageFirst},
      {GDK_KEY_s, kCtrl, [](form1& w) { w.Image9_Click(); }, kPageFirst},
      {GDK_KEY_d, kCtrl, [](form1& w) { w.AddToFavorites(); }, kPageFirst},
      {GDK_KEY_comma, kCtrl, [](form1& w) { w.Image14_Click(); }, kPageFirst},
      {GDK_KEY_w, kCtrl, [](form1& w) { w.WebBrowser1.TryClose(); }},
      {GDK_KEY_Delete, kCtrl | kShift, [](form1& w) { w.Image8_Click(); }},
      {GDK_KEY_KP_Delete, kCtrl | kShift, [](form1& w) { w.Image8_Click(); }},
      {GDK_KEY_plus, kCtrl, [](form1& w) { w.ZoomTo(ZoomIn(w.WebBrowser1.Zoom())); }, kAnyShift},
      {GDK_KEY_equal, kCtrl, [](form1& w) { w.ZoomTo(ZoomIn(w.WebBrowser1.Zoom())); }},
      {GDK_KEY_KP_Add, kCtrl, [](form1& w) { w.ZoomTo(ZoomIn(w.WebBrowser1.Zoom())); }},
      {GDK_KEY_minus, kCtrl, [](form1& w) { w.ZoomTo(ZoomOut(w.WebBrowser1.Zoom())); }},
      {GDK_KEY_KP_Subtract, kCtrl, [](form1& w) { w.ZoomTo(ZoomOut(w.WebBrowser1.Zoom())); }},
      {GDK_KEY_0, kCtrl, [](form1& w) { w.ZoomTo(1.0); }},
      {GDK_KEY_KP_0, kCtrl, [](form1& w) { w.ZoomTo(1.0); }},
      {GDK_KEY_KP_Insert, kCtrl, [](form1& w) { w.ZoomTo(1.0); }},
      {GDK_KEY_F11, 0, [](form1& w) { w.ToggleFullscreen(); }},
  };
  if (key->keyval == GDK_KEY_Escape && (key->state & gtk_accelerator_get_default_mod_mask()) == 0)
    return which != BrowserKeys::PageFirst && EscapeKey();
  for (const BrowserKey& entry : kKeys) {
    if (!Matches(entry, key)) continue;
    const bool page_first = (entry.taken & kPageFirst) != 0;
    if ((which == BrowserKeys::Always && page_first) ||
        (which == BrowserKeys::PageFirst && !page_first))
      return false;
    entry.command(*this);  // may close this window: nothing of it is touched after
    return true;
  }
  return false;
}

void form1::FocusAddress() {
  Combo1.grab_focus();
  Combo1.select_region(0, -1);
}

void form1::FocusSearch() {
  cmbsearch.get_entry()->grab_focus();
  cmbsearch.get_entry()->select_region(0, -1);
}

bool form1::EscapeKey() {
  // Escape's owners in order, each a step that takes the key or passes it on; an owner more is
  // a line more. What none takes stays with the focused control: the page, or another box.
  // (A prompt of the engine inside the page takes it before any of these: see OnKeyPress.)
  static constexpr bool (form1::*kOwners[])() = {
      &form1::LeaveFullscreen,
      &form1::EscapeSuggestions,
      &form1::EscapeAddressBox,
      &form1::EscapeLoad,
  };
  for (const auto owner : kOwners)
    if ((this->*owner)()) return true;  // may close this window: nothing of it is touched after
  return false;
}

bool form1::EscapeSuggestions() {
  return AddressSuggestions.Close();  // what was typed stays
}

bool form1::EscapeAddressBox() {
  if (get_focus() != &Combo1) return false;
  SetAddress(WebBrowser1.LocationURL());
  Combo1.select_region(0, -1);
  return true;
}

bool form1::EscapeLoad() {
  // Not in a box: the search box and the find prompt keep Escape while the page loads.
  if (!loading_ || InABox()) return false;
  Image1_Click();
  return true;
}

bool form1::OnPageButton(GdkEventButton* button) {
  if (button->type != GDK_BUTTON_PRESS) return button->button == 8 || button->button == 9;
  switch (button->button) {
    case 8:
      Image5_Click();
      return true;
    case 9:
      Image4_Click();
      return true;
    default:
      return false;
  }
}

bool form1::OnPageScroll(GdkEventScroll* scroll) {
  if ((scroll->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
  // A touchpad reports small steps: a notch's worth of them zooms once.
  double steps = 0;
  if (scroll->direction == GDK_SCROLL_UP) steps = -1;
  if (scroll->direction == GDK_SCROLL_DOWN) steps = 1;
  if (scroll->direction == GDK_SCROLL_SMOOTH) {
    scroll_zoom_ += scroll->delta_y;
    steps = scroll_zoom_ <= -1 ? -1 : scroll_zoom_ >= 1 ? 1 : 0;
    if (steps != 0) scroll_zoom_ = 0;
  }
  if (steps < 0) ZoomTo(ZoomIn(WebBrowser1.Zoom()));
  if (steps > 0) ZoomTo(ZoomOut(WebBrowser1.Zoom()));
  return true;  // with Ctrl held the wheel zooms; the page neither scrolls nor zooms itself
}

void form1::SetAddress(const std::string& address) {
  setting_address_ = true;
  Combo1.set_text(address);
  setting_address_ = false;
}

}  // namespace nimbrel
