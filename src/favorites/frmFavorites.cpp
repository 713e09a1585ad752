/*
 * Runs the favorites window: a one-column list whose rows keep each entry's raw bytes beside a
 * UTF-8 form for display, backed by the working folder's favorites file. Form_Load fills the list
 * from that file, creating the file when nothing exists under its name, and Form_Unload writes the
 * list back, so edits in between live only in the list store unless AddAndSave is called. Buttons
 * and a context menu add, remove, clear, import and export entries; import and export go through
 * the bookmarks HTML reader and writer. A timer started at load copies the entry count into a
 * label, and each change of that label sets the window title.
 */
#include "favorites/frmFavorites.h"

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app.h"
#include "favorites/bookmarks_file.h"
#include "favorites/list_files.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/window_setup.h"

namespace nimbrel {

namespace {
// Client area size, in the same units as the control rectangles placed below.
constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 3180;
const std::string kCaption = "Nimbrel - Favorites";
}  // namespace

frmFavorites::frmFavorites(Application& app) : app_(app) {
  SetUpFixedWindow(*this, kCaption, client_, kClientWidth, kClientHeight, Placement::WindowSystem);
  add(client_);

  // The store has two columns, raw bytes for saving and text for showing; only the shown column
  // goes into the view, with no header and no type-ahead search.
  list_ = Gtk::ListStore::create(columns_);
  lstFavorites.set_model(list_);
  lstFavorites.append_column("", columns_.shown);
  lstFavorites.set_headers_visible(false);
  lstFavorites.set_enable_search(false);
  lstFavorites.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  list_frame_.set_shadow_type(Gtk::SHADOW_IN);
  list_frame_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  list_frame_.add(lstFavorites);
  txtLink.set_text("http://");
  lblNumber.set_xalign(1.0);
  lblNumberOfFavs.set_xalign(0.0);

  // clang-format off
  PlaceControls(*this, client_, {
      // control        left   top  width height  click
      {list_frame_,     { 120,  120, 4455, 2010}, nullptr},  // lstFavorites
      {txtLink,         { 120, 2160, 2655,  285}, nullptr},
      {cmdAddSite,      {2880, 2160, 1695,  285}, &frmFavorites::cmdAddSite_Click},
      {cmdAdd,          { 120, 2520,  975,  255}, &frmFavorites::cmdAdd_Click},
      {cmdRemove,       {1200, 2520,  975,  255}, &frmFavorites::cmdRemove_Click},
      {lblNumberOfFavs, {2280, 2520, 1575,  255}, nullptr},
      {lblNumber,       {3840, 2520,  735,  255}, nullptr},
      {Command1,        { 120, 2880,  975,  255}, &frmFavorites::Command1_Click},
      {Command2,        {3600, 2880,  975,  255}, &frmFavorites::Command2_Click},
  });
  // clang-format on
  client_.SetTabOrder(
      {&list_frame_, &cmdAdd, &txtLink, &cmdAddSite, &cmdRemove, &Command1, &Command2});
  // No button can become the default, so Enter in the link box or the list presses none of them.
  for (Gtk::Button* button : {&cmdAddSite, &cmdAdd, &cmdRemove, &Command1, &Command2}) {
    button->set_can_default(false);
    button->set_receives_default(false);
  }

  mnuMain.append(mnuMainRemove);
  mnuMain.append(mnuMainImport);
  mnuMain.append(mnuMainExport);
  mnuMain.attach_to_widget(lstFavorites);
  mnuMain.show_all();

  mnuMainRemove.signal_activate().connect(sigc::mem_fun(*this, &frmFavorites::mnuMainRemove_Click));
  mnuMainImport.signal_activate().connect(sigc::mem_fun(*this, &frmFavorites::mnuMainImport_Click));
  mnuMainExport.signal_activate().connect(sigc::mem_fun(*this, &frmFavorites::mnuMainExport_Click));
  lstFavorites.signal_popup_menu().connect(
      sigc::mem_fun(*this, &frmFavorites::lstFavorites_PopupMenu));
  // Ahead of the list's own handling, so that a right press leaves the selection alone.
  lstFavorites.signal_button_press_event().connect(
      sigc::mem_fun(*this, &frmFavorites::lstFavorites_MouseDown), false);
  // The timer is what changes this label, so each change of the count re-titles the window through
  // lblNumber_Change.
  lblNumber.property_label().signal_changed().connect(
      sigc::mem_fun(*this, &frmFavorites::lblNumber_Change));

  client_.show_all();
  lstFavorites.grab_focus();
}

frmFavorites::~frmFavorites() = default;

// The folder is joined with a single slash, so it is expected without a trailing one.
std::string frmFavorites::FilePath(const std::string& folder) const {
  return folder + "/" + kFavoritesFile;
}

void frmFavorites::Form_Load() {
  set_title(kCaption);
  const std::string path = FilePath(app_.folders().working());
  std::vector<std::string> entries;
  // Only where nothing is there: a pipe or a device under the name is refused by the reader.
  std::error_code lookup;
  // FileExists is false for hidden names and for anything but a regular file, and it throws
  // Failure on lookup troubles other than not found; the second check keeps a folder or pipe under
  // the name from being overwritten, leaving ReadLines to throw instead.
  if (!FileExists(path) && !std::filesystem::exists(path, lookup)) {
    CreateFavoritesFile(path);
    // The new file holds only an empty line; the default site is in the list alone and reaches the
    // file at unload.
    entries.push_back(kDefaultSiteAddress + "/");
  } else {
    // ReadLines stops at the first empty line and throws Failure when the file cannot be read, so
    // the window is then not loaded.
    ReadLines(path, entries);
  }
  // Filled while detached: a long list fills much faster without a view to update.
  lstFavorites.unset_model();
  for (const std::string& entry : entries) AddEntry(entry);
  lstFavorites.set_model(list_);
  // Started only after the list is filled, so the first tick shows the loaded count.
  Timer1.Start(sigc::mem_fun(*this, &frmFavorites::Timer1_Timer));
}

bool frmFavorites::Form_Unload() {
  const std::string path = FilePath(app_.folders().working());
  try {
    // SaveListBox leaves out empty entries, such as one added from an empty link box.
    SaveListBox(path, Entries());
  } catch (const Failure& failure) {
    // The list exists nowhere else: losing it is the user's choice.
    const int answer =
        app_.messages().Show(std::string(failure.what()) + "\n\nClose without saving?",
                             Buttons::YesNo, Icon::Question, kAppTitle);
    // False tells the caller to stop closing; the window, its list and the timer stay as they
    // were.
    if (answer != IDYES) return false;
  }
  // The timer is stopped only once the unload goes ahead.
  Timer1.Stop();
  return true;
}

std::vector<std::string> frmFavorites::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(list_->children().size());
  // The raw column holds EntryBytes, so entries with NUL bytes or invalid UTF-8 are saved
  // unchanged.
  for (const auto& row : list_->children()) entries.push_back(row.get_value(columns_.raw).bytes);
  return entries;
}

int frmFavorites::ListCount() const {
  return static_cast<int>(list_->children().size());
}

int frmFavorites::ListIndex() {
  const auto selected = lstFavorites.get_selection()->get_selected();
  if (!selected) return -1;
  // The list is flat, so a path's first index is the row number: the third row gives 2.
  return list_->get_path(selected).front();
}

void frmFavorites::SetListIndex(int index) {
  auto selection = lstFavorites.get_selection();
  // Any index out of range, -1 included, clears the selection.
  if (index < 0 || index >= ListCount()) {
    selection->unselect_all();
    return;
  }
  Gtk::TreeModel::Path path;
  path.push_back(index);
  selection->select(path);
}

void frmFavorites::AddEntry(const std::string& bytes) {
  auto row = *list_->append();
  row[columns_.raw] = EntryBytes{bytes};
  // DisplayText turns invalid UTF-8 and NUL bytes into U+FFFD for showing only; the raw column
  // keeps the bytes.
  row[columns_.shown] = DisplayText(bytes);
}

void frmFavorites::AddAndSave(const std::string& bytes) {
  AddEntry(bytes);
  // The entry is appended before saving, so when the save throws Failure the entry stays in the
  // list.
  SaveListBox(FilePath(app_.folders().working()), Entries());
}

void frmFavorites::cmdAdd_Click() {
  // Nothing is checked here; an empty text becomes an entry that is dropped at the next save.
  AddEntry(txtLink.get_text());
}

void frmFavorites::cmdAddSite_Click() {
  // The address box as it stands, typed or visited; no window is made for it.
  if (const auto address = app_.MainAddress()) AddEntry(*address);
}

void frmFavorites::RemoveSelected() {
  const auto selected = lstFavorites.get_selection()->get_selected();
  // Shared by the Remove button and the menu item: with nothing selected, a message is shown and
  // the list is unchanged.
  if (!selected) {
    app_.messages().Show("Please select a site to remove in the List and then select Remove",
                         Buttons::OK, Icon::None, "Error In Removing Site");
    return;
  }
  // The removal reaches the file only at unload.
  list_->erase(selected);
}

void frmFavorites::cmdRemove_Click() {
  RemoveSelected();
}
void frmFavorites::mnuMainRemove_Click() {
  RemoveSelected();
}

bool frmFavorites::lstFavorites_PopupMenu() {
  mnuMain.popup_at_widget(&lstFavorites, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST,
                          nullptr);
  // True tells GTK the popup-menu signal was handled.
  return true;
}

std::optional<std::string> frmFavorites::ChooseBookmarksFile(bool for_export) {
  // One chooser serves both directions; for_export picks its title, its action and its accept
  // button.
  Gtk::FileChooserDialog dialog(*this, for_export ? "Export Bookmarks" : "Import Bookmarks",
                                for_export ? Gtk::FILE_CHOOSER_ACTION_SAVE
                                           : Gtk::FILE_CHOOSER_ACTION_OPEN);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button(for_export ? "_Export" : "_Import", Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  auto pages = Gtk::FileFilter::create();
  pages->set_name("Bookmarks files (HTML)");
  pages->add_mime_type("text/html");
  pages->add_pattern("*.html");
  pages->add_pattern("*.htm");
  dialog.add_filter(pages);
  auto everything = Gtk::FileFilter::create();
  everything->set_name("All files");
  everything->add_pattern("*");
  dialog.add_filter(everything);
  dialog.set_current_folder(Glib::get_home_dir());
  if (for_export) {
    // Another file of that name is replaced only after the chooser has asked.
    dialog.set_do_overwrite_confirmation(true);
    dialog.set_current_name("bookmarks.html");
  }
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
  const std::string path = dialog.get_filename();
  // A chooser that returns no file name is treated as cancelled.
  if (path.empty()) return std::nullopt;
  return path;
}

void frmFavorites::TellBookmarksFailure(const std::string& text) {
  app_.messages().Show(text, Buttons::OK, Icon::Error, kAppTitle);
}

void frmFavorites::mnuMainImport_Click() {
  const auto path = ChooseBookmarksFile(false);
  if (!path) return;
  std::string bytes;
  // The size cap and the regular-file check apply before any parsing; a refused file leaves
  // `bytes` unused.
  const FileRead file = ReadRegularFile(*path, kBookmarksFileCap, bytes);
  // Each failure message continues this prefix, as in: Cannot import bookmarks from "/tmp/x": not
  // a regular file. The favorites are unchanged.
  const std::string cannot = "Cannot import bookmarks from \"" + *path + "\": ";
  if (!file.ok()) {
    TellBookmarksFailure(cannot + file.reason + ". The favorites are unchanged.");
    return;
  }
  const BookmarksRead read = ReadBookmarksHtml(bytes);
  if (!read.ok()) {
    // The reader's reason is worded to follow "it is".
    TellBookmarksFailure(cannot + "it is " + read.reason + ". The favorites are unchanged.");
    return;
  }
  // Compared against the list's raw bytes: with {a} in the list and {a, b, b} in the file, only b
  // is added, once, and the message says 1 favorite added.
  const std::vector<std::string> added = AddressesToAdd(Entries(), read.addresses);
  // Imported entries, like other additions, reach the favorites file only at unload.
  for (const std::string& address : added) AddEntry(address);
  std::string told = "No new favorites in \"" + *path + "\".";
  if (added.size() == 1) told = "1 favorite added.";
  if (added.size() > 1) told = std::to_string(added.size()) + " favorites added.";
  app_.messages().Show(told, Buttons::OK, Icon::Information, kAppTitle);
}

void frmFavorites::mnuMainExport_Click() {
  const auto path = ChooseBookmarksFile(true);
  if (!path) return;
  try {
    // BookmarksHtml writes invalid UTF-8 as U+FFFD; a failed replace is reported with the
    // Failure's own text.
    ReplaceFile(*path, BookmarksHtml(Entries()));
  } catch (const Failure& failure) {
    TellBookmarksFailure(failure.what());
  }
}

void frmFavorites::Command1_Click() {
  // The list is emptied whether or not the file could be replaced; it reaches the working
  // folder's file at unload.
  app_.ClearFavorites([this] { list_->clear(); });
}

void frmFavorites::Command2_Click() {
  app_.UnloadFavorites();
}

// Closing by the window frame goes the same way as the Ok button; returning true stops GTK from
// destroying the window itself.
bool frmFavorites::on_delete_event(GdkEventAny*) {
  app_.UnloadFavorites();
  return true;
}

void frmFavorites::lstFavorites_DblClick() {
  const auto selected = lstFavorites.get_selection()->get_selected();
  // The shown text is opened, not the raw bytes, and an empty one when nothing is selected; when
  // opening fails the window stays visible.
  if (!app_.OpenInMainWindow(selected ? selected->get_value(columns_.shown) : Glib::ustring()))
    return;
  // Hidden, not unloaded: the list and its timer go on, and nothing is saved yet.
  hide();
}

bool frmFavorites::lstFavorites_MouseDown(GdkEventButton* event) {
  // The earlier single presses of a double click have already reached the list and selected the
  // row.
  if (event->type == GDK_2BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    lstFavorites_DblClick();
    return true;
  }
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
    // Taken here so the list never sees the right press and keeps its selection.
    mnuMain.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    return true;
  }
  // Every other press goes on to the list's own handling.
  return false;
}

void frmFavorites::Timer1_Timer() {
  // The count is polled on each tick rather than updated by each change to the list.
  lblNumber.set_text(std::to_string(ListCount()));
}

void frmFavorites::lblNumber_Change() {
  // The title becomes, for instance, "Nimbrel-3", replacing the caption set at load.
  set_title("Nimbrel-" + lblNumber.get_text());
}

}  // namespace nimbrel
