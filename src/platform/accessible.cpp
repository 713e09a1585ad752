/*
 * Gives widgets accessible objects of four kinds, a push button, a panel, a progress bar and a
 * status bar, each registered as a GObject type that derives from GTK's widget or container
 * accessible. OwnAccessible::For makes the object once and hands it to the widget's data to own.
 * It also stores a back pointer under kOwner, through which the C callbacks reach the owner's
 * click, value and text. The panel lists only shown, non-redundant children and emits
 * children-changed as they are added, removed, shown or hidden. The status bar turns each Announce
 * into text removal and insertion events.
 */
#include "platform/accessible.h"

#include <glibmm/main.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <cstring>
#include <utility>
#include <vector>

namespace nimbrel {

namespace {

// The OwnAccessible an accessible of ours belongs to, while it does.
constexpr const char* kOwner = "nimbrel-own-accessible";

// Null for an object never tied to an owner, or once the owner's destructor has cleared it.
OwnAccessible* OwnerOf(gpointer accessible) {
  return static_cast<OwnAccessible*>(g_object_get_data(G_OBJECT(accessible), kOwner));
}

// Null once the accessible's widget has been unset, as the owner's destructor does.
GtkWidget* WidgetOf(gpointer accessible) {
  return gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
}

// ATK offsets count characters, not bytes: "é" is two bytes but counts as 1.
glong CharacterCount(const std::string& text) {
  return g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
}

}  // namespace

}  // namespace nimbrel

// The accessible types, as the toolkit's own are made: a GObject type each, deriving from the
// toolkit's widget or container accessible.
extern "C" {

// --- A push button: no children (its picture or caption is part of it), one "click" action.
struct NimbrelButtonAccessible {
  // GObject derivation needs the parent instance first, and its class first in the class struct
  // below.
  GtkWidgetAccessible parent;
};
struct NimbrelButtonAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
static void nimbrel_button_accessible_action_init(AtkActionIface* iface);
// Defines nimbrel_button_accessible_get_type and nimbrel_button_accessible_parent_class, and adds
// the AtkAction interface to the type.
G_DEFINE_TYPE_WITH_CODE(NimbrelButtonAccessible, nimbrel_button_accessible,
                        GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION,
                                              nimbrel_button_accessible_action_init))

static void nimbrel_button_accessible_init(NimbrelButtonAccessible*) {}

// The parent's initialize runs first and sets its own role, which this one then overrides.
static void nimbrel_button_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(nimbrel_button_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_PUSH_BUTTON;
}

// With no children, a screen reader treats the button's picture and caption as the button itself.
static gint nimbrel_button_accessible_get_n_children(AtkObject*) {
  return 0;
}

static AtkObject* nimbrel_button_accessible_ref_child(AtkObject*, gint) {
  return nullptr;
}

static void nimbrel_button_accessible_class_init(NimbrelButtonAccessibleClass* klass) {
  AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
  object_class->initialize = nimbrel_button_accessible_initialize;
  object_class->get_n_children = nimbrel_button_accessible_get_n_children;
  object_class->ref_child = nimbrel_button_accessible_ref_child;
}

// Action 0 only. It refuses (FALSE) when the widget or owner is gone, when no click is set, or
// when the widget is insensitive or hidden. Otherwise the click runs before it returns.
static gboolean nimbrel_button_accessible_do_action(AtkAction* action, gint i) {
  GtkWidget* widget = nimbrel::WidgetOf(action);
  nimbrel::OwnAccessible* owner = nimbrel::OwnerOf(action);
  if (i != 0 || widget == nullptr || owner == nullptr || !owner->click ||
      !gtk_widget_is_sensitive(widget) || !gtk_widget_get_visible(widget))
    return FALSE;
  owner->click();
  return TRUE;
}

static gint nimbrel_button_accessible_get_n_actions(AtkAction*) {
  return 1;
}

// Also serves as the localized name. Any index other than 0 gives null.
static const gchar* nimbrel_button_accessible_action_name(AtkAction*, gint i) {
  return i == 0 ? "click" : nullptr;
}

static void nimbrel_button_accessible_action_init(AtkActionIface* iface) {
  iface->do_action = nimbrel_button_accessible_do_action;
  iface->get_n_actions = nimbrel_button_accessible_get_n_actions;
  iface->get_name = nimbrel_button_accessible_action_name;
  iface->get_localized_name = nimbrel_button_accessible_action_name;
}

// --- A panel that lists only its shown children, in the container's order. A child shown or
// hidden later comes or goes as if it had been added or removed.
struct NimbrelPanelAccessible {
  GtkContainerAccessible parent;
};
struct NimbrelPanelAccessibleClass {
  GtkContainerAccessibleClass parent_class;
};
G_DEFINE_TYPE(NimbrelPanelAccessible, nimbrel_panel_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

static void nimbrel_panel_accessible_init(NimbrelPanelAccessible*) {}

// Whether a child is listed: shown, and not a stand-in for another control.
static bool nimbrel_panel_accessible_lists(GtkWidget* child) {
  // A child whose accessible has the redundant role stands for another control, so it is never
  // listed, even when shown.
  return gtk_widget_get_visible(child) &&
         atk_object_get_role(gtk_widget_get_accessible(child)) != ATK_ROLE_REDUNDANT_OBJECT;
}

// The listed children, in order.
static std::vector<GtkWidget*> nimbrel_panel_accessible_shown(AtkObject* object) {
  // gtk_container_get_children returns a new list, and g_list_free frees only the list, not the
  // widgets.
  std::vector<GtkWidget*> shown;
  GtkWidget* widget = nimbrel::WidgetOf(object);
  if (widget == nullptr) return shown;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child != nullptr; child = child->next)
    if (nimbrel_panel_accessible_lists(GTK_WIDGET(child->data)))
      shown.push_back(GTK_WIDGET(child->data));
  g_list_free(children);
  return shown;
}

// Where `child` is (or would be, were it shown) among the listed children.
static gint nimbrel_panel_accessible_place(AtkObject* object, GtkWidget* child) {
  // Counts the listed children before `child`, whatever `child`'s own visibility. With A shown, B
  // hidden and C shown, both B and C get place 1. It gives -1 only when the widget is gone.
  gint place = 0;
  GtkWidget* widget = nimbrel::WidgetOf(object);
  if (widget == nullptr) return -1;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* at = children; at != nullptr && at->data != child; at = at->next)
    if (nimbrel_panel_accessible_lists(GTK_WIDGET(at->data))) ++place;
  g_list_free(children);
  return place;
}

// Rebuilds the list on each call, so the count always follows the current visibility.
static gint nimbrel_panel_accessible_get_n_children(AtkObject* object) {
  return static_cast<gint>(nimbrel_panel_accessible_shown(object).size());
}

// Returns a new reference, which the caller must unref. An index out of range gives null.
static AtkObject* nimbrel_panel_accessible_ref_child(AtkObject* object, gint i) {
  const std::vector<GtkWidget*> shown = nimbrel_panel_accessible_shown(object);
  if (i < 0 || i >= static_cast<gint>(shown.size())) return nullptr;
  AtkObject* child = gtk_widget_get_accessible(shown[static_cast<size_t>(i)]);
  // Its place among the shown children, not among all of the container's.
  if (atk_object_get_parent(child) != object) atk_object_set_parent(child, object);
  // The extra reference is the one the caller receives.
  return ATK_OBJECT(g_object_ref(child));
}

// A redundant child is never listed, so nothing is told about it.
static void nimbrel_panel_accessible_tell(AtkObject* object, GtkWidget* child, bool added) {
  AtkObject* accessible = gtk_widget_get_accessible(child);
  if (atk_object_get_role(accessible) == ATK_ROLE_REDUNDANT_OBJECT) return;
  const gint place = nimbrel_panel_accessible_place(object, child);
  if (place < 0) return;
  g_signal_emit_by_name(object, added ? "children-changed::add" : "children-changed::remove",
                        place, accessible, nullptr);
}

// Shown becomes an addition and hidden a removal, both at the same place, since place ignores the
// child's own visibility.
static void nimbrel_panel_accessible_visibility(GtkWidget* child, GParamSpec*, gpointer object) {
  nimbrel_panel_accessible_tell(ATK_OBJECT(object), child, gtk_widget_get_visible(child));
}

// g_signal_connect_object disconnects the handler when the panel's accessible is finalized, so a
// child that outlives it never calls into a freed object.
static void nimbrel_panel_accessible_follow(AtkObject* object, GtkWidget* child) {
  g_signal_connect_object(child, "notify::visible",
                          G_CALLBACK(nimbrel_panel_accessible_visibility), object,
                          static_cast<GConnectFlags>(0));
}

// Called as the container gains a child. It follows the child's visibility even when hidden, so
// showing it later is told. It returns 1.
static gint nimbrel_panel_accessible_add_gtk(GtkContainer*, GtkWidget* child, gpointer data) {
  AtkObject* object = ATK_OBJECT(data);
  nimbrel_panel_accessible_follow(object, child);
  if (nimbrel_panel_accessible_lists(child)) nimbrel_panel_accessible_tell(object, child, true);
  return 1;
}

// Stops following the child with the same function and panel that follow passed.
static gint nimbrel_panel_accessible_remove_gtk(GtkContainer*, GtkWidget* child, gpointer data) {
  AtkObject* object = ATK_OBJECT(data);
  g_signal_handlers_disconnect_by_func(
      child, reinterpret_cast<gpointer>(nimbrel_panel_accessible_visibility), object);
  // The container no longer holds it, so its place is not known any more: the child itself
  // tells which one went.
  if (nimbrel_panel_accessible_lists(child))
    g_signal_emit_by_name(object, "children-changed::remove", -1, gtk_widget_get_accessible(child),
                          nullptr);
  return 1;
}

// `data` is the widget itself. Children present at creation are followed, but none is announced,
// since they were already there.
static void nimbrel_panel_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(nimbrel_panel_accessible_parent_class)->initialize(object, data);
  GList* children = gtk_container_get_children(GTK_CONTAINER(data));
  for (GList* child = children; child != nullptr; child = child->next)
    nimbrel_panel_accessible_follow(object, GTK_WIDGET(child->data));
  g_list_free(children);
}

static void nimbrel_panel_accessible_class_init(NimbrelPanelAccessibleClass* klass) {
  AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
  object_class->initialize = nimbrel_panel_accessible_initialize;
  object_class->get_n_children = nimbrel_panel_accessible_get_n_children;
  object_class->ref_child = nimbrel_panel_accessible_ref_child;
  GtkContainerAccessibleClass* container_class = GTK_CONTAINER_ACCESSIBLE_CLASS(klass);
  // The container accessible calls these as children are added to or removed from the widget.
  container_class->add_gtk = nimbrel_panel_accessible_add_gtk;
  container_class->remove_gtk = nimbrel_panel_accessible_remove_gtk;
}

// --- A progress bar with its value.
struct NimbrelProgressAccessible {
  GtkWidgetAccessible parent;
};
struct NimbrelProgressAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
static void nimbrel_progress_accessible_value_init(AtkValueIface* iface);
G_DEFINE_TYPE_WITH_CODE(NimbrelProgressAccessible, nimbrel_progress_accessible,
                        GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE,
                                              nimbrel_progress_accessible_value_init))

static void nimbrel_progress_accessible_init(NimbrelProgressAccessible*) {}

static void nimbrel_progress_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(nimbrel_progress_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_PROGRESS_BAR;
}

static void nimbrel_progress_accessible_class_init(NimbrelProgressAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->initialize = nimbrel_progress_accessible_initialize;
}

// A default-made Value when no owner or no value callback is set.
static nimbrel::OwnAccessible::Value nimbrel_progress_accessible_read(AtkValue* value) {
  nimbrel::OwnAccessible* owner = nimbrel::OwnerOf(value);
  if (owner == nullptr || !owner->value) return {};
  return owner->value();
}

// Gives the number only; no text stands for it.
static void nimbrel_progress_accessible_get_value_and_text(AtkValue* value, gdouble* current,
                                                           gchar** text) {
  if (current != nullptr) *current = nimbrel_progress_accessible_read(value).value;
  if (text != nullptr) *text = nullptr;
}

// The new range, with no description, belongs to the caller.
static AtkRange* nimbrel_progress_accessible_get_range(AtkValue* value) {
  const auto read = nimbrel_progress_accessible_read(value);
  return atk_range_new(read.minimum, read.maximum, nullptr);
}

static void nimbrel_progress_accessible_set_double(GValue* out, double number) {
  // g_value_init needs a zeroed GValue, and `out` may hold anything.
  memset(out, 0, sizeof(GValue));
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, number);
}

static void nimbrel_progress_accessible_current(AtkValue* value, GValue* out) {
  nimbrel_progress_accessible_set_double(out, nimbrel_progress_accessible_read(value).value);
}
static void nimbrel_progress_accessible_maximum(AtkValue* value, GValue* out) {
  nimbrel_progress_accessible_set_double(out, nimbrel_progress_accessible_read(value).maximum);
}
static void nimbrel_progress_accessible_minimum(AtkValue* value, GValue* out) {
  nimbrel_progress_accessible_set_double(out, nimbrel_progress_accessible_read(value).minimum);
}

static void nimbrel_progress_accessible_value_init(AtkValueIface* iface) {
  iface->get_value_and_text = nimbrel_progress_accessible_get_value_and_text;
  iface->get_range = nimbrel_progress_accessible_get_range;
  // The deprecated getters stay filled for clients that still call them, with deprecation warnings
  // silenced only around them.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  iface->get_current_value = nimbrel_progress_accessible_current;
  iface->get_maximum_value = nimbrel_progress_accessible_maximum;
  iface->get_minimum_value = nimbrel_progress_accessible_minimum;
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// --- A status bar: its text is the message it announced last, and it is told as a live region.
struct NimbrelStatusAccessible {
  GtkWidgetAccessible parent;
};
struct NimbrelStatusAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
static void nimbrel_status_accessible_text_init(AtkTextIface* iface);
G_DEFINE_TYPE_WITH_CODE(NimbrelStatusAccessible, nimbrel_status_accessible,
                        GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, nimbrel_status_accessible_text_init))

static void nimbrel_status_accessible_init(NimbrelStatusAccessible*) {}

static void nimbrel_status_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(nimbrel_status_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_STATUSBAR;
}

// Adds live polite, container-live polite and atomic true to the parent's set, so a new message is
// read whole when it changes. Each string is duplicated because the caller frees the set with its
// strings.
static AtkAttributeSet* nimbrel_status_accessible_get_attributes(AtkObject* object) {
  AtkAttributeSet* attributes =
      ATK_OBJECT_CLASS(nimbrel_status_accessible_parent_class)->get_attributes(object);
  for (const auto& [name, value] : {std::pair{"live", "polite"}, std::pair{"container-live", "polite"},
                                    std::pair{"atomic", "true"}}) {
    auto* attribute = g_new(AtkAttribute, 1);
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    attributes = g_slist_append(attributes, attribute);
  }
  return attributes;
}

static void nimbrel_status_accessible_class_init(NimbrelStatusAccessibleClass* klass) {
  AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
  object_class->initialize = nimbrel_status_accessible_initialize;
  object_class->get_attributes = nimbrel_status_accessible_get_attributes;
}

static std::string nimbrel_status_accessible_text(AtkText* text) {
  nimbrel::OwnAccessible* owner = nimbrel::OwnerOf(text);
  return owner != nullptr ? owner->text() : std::string();
}

// Offsets are characters. A negative or too large end means the end, and a negative start means 0:
// for "Done", start 1 and end -1 give "one". The result is newly allocated.
static gchar* nimbrel_status_accessible_get_text(AtkText* text, gint start, gint end) {
  const std::string whole = nimbrel_status_accessible_text(text);
  const glong count = nimbrel::CharacterCount(whole);
  if (end < 0 || end > count) end = static_cast<gint>(count);
  if (start < 0) start = 0;
  if (start >= end) return g_strdup("");
  return g_utf8_substring(whole.c_str(), start, end);
}

static gint nimbrel_status_accessible_get_character_count(AtkText* text) {
  return static_cast<gint>(nimbrel::CharacterCount(nimbrel_status_accessible_text(text)));
}

// An offset outside the text gives 0.
static gunichar nimbrel_status_accessible_get_character_at_offset(AtkText* text, gint offset) {
  const std::string whole = nimbrel_status_accessible_text(text);
  if (offset < 0 || offset >= nimbrel::CharacterCount(whole)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(whole.c_str(), offset));
}

static gint nimbrel_status_accessible_get_caret_offset(AtkText*) {
  return -1;  // nothing to place a caret in
}

static void nimbrel_status_accessible_text_init(AtkTextIface* iface) {
  iface->get_text = nimbrel_status_accessible_get_text;
  iface->get_character_count = nimbrel_status_accessible_get_character_count;
  iface->get_character_at_offset = nimbrel_status_accessible_get_character_at_offset;
  iface->get_caret_offset = nimbrel_status_accessible_get_caret_offset;
}

}  // extern "C"

namespace nimbrel {

// Nothing to undo when For never made an object.
OwnAccessible::~OwnAccessible() {
  if (object_ == nullptr) return;
  // The widget keeps the accessible to its end, as the toolkit's widgets do: the toolkit still
  // tells it of the controls taken out as the widget goes.
  g_object_set_data(G_OBJECT(object_), kOwner, nullptr);
  // Unsets the widget from the accessible, so WidgetOf gives null and callbacks that still come
  // find no widget.
  gtk_accessible_set_widget(GTK_ACCESSIBLE(object_), nullptr);
}

// Only the first call makes the object, and `widget` is used then only. Later calls return the
// same object.
Glib::RefPtr<Atk::Object> OwnAccessible::For(Gtk::Widget& widget) {
  if (object_ == nullptr) {
    GType type = G_TYPE_INVALID;
    switch (kind_) {
      case Kind::Button:
        type = nimbrel_button_accessible_get_type();
        break;
      case Kind::Panel:
        type = nimbrel_panel_accessible_get_type();
        break;
      case Kind::ProgressBar:
        type = nimbrel_progress_accessible_get_type();
        break;
      case Kind::StatusBar:
        type = nimbrel_status_accessible_get_type();
        break;
    }
    // The widget is given as a construction property, so WidgetOf works from the start.
    object_ = ATK_OBJECT(g_object_new(type, "widget", widget.gobj(), nullptr));
    // The widget's data takes the reference g_object_new returned and drops it with g_object_unref
    // when the widget goes.
    g_object_set_data_full(G_OBJECT(widget.gobj()), "nimbrel-accessible", object_,
                           g_object_unref);
    // The back pointer is set before initialize runs, so callbacks during it can find the owner.
    g_object_set_data(G_OBJECT(object_), kOwner, this);
    atk_object_initialize(object_, widget.gobj());
  }
  // Takes one more reference for the returned RefPtr, leaving the widget's reference in place.
  return Glib::wrap(object_, true);
}

// Does nothing before For has made the object or without a value callback. Otherwise it tells
// clients both by property notice and by value-changed carrying the current value.
void OwnAccessible::ValueChanged() {
  if (object_ == nullptr || !value) return;
  g_object_notify(G_OBJECT(object_), "accessible-value");
  g_signal_emit_by_name(object_, "value-changed", value().value, nullptr);
}

// text_ changes even when no object exists yet. Equal text emits nothing.
void OwnAccessible::Announce(const std::string& text) {
  const std::string old = std::exchange(text_, text);
  if (object_ == nullptr || old == text) return;
  // The whole old text goes from offset 0: "Loading" to "Done" emits text-remove 0, 7 and then
  // text-insert 0, 4.
  if (!old.empty())
    g_signal_emit_by_name(object_, "text-remove", 0, static_cast<gint>(CharacterCount(old)),
                          old.c_str());
  // An empty announcement only removes the old text.
  if (!text.empty())
    g_signal_emit_by_name(object_, "text-insert", 0, static_cast<gint>(CharacterCount(text)),
                          text.c_str());
}

}  // namespace nimbrel
