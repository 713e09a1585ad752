// The favorites window: the list of favorite sites, kept in the working folder's favorites.fav.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace nimbrel {

class Application;

class frmFavorites : public Gtk::Window, public std::enable_shared_from_this<frmFavorites> {
 public:
  explicit frmFavorites(Application& app);
  ~frmFavorites() override;

  // Fills the list from the working folder's favorites.fav, creating the file when it is
  // missing. Throws Failure; the window is then not loaded.
  void Form_Load();
  // Saves the list over the working folder's favorites.fav. When the save fails, the message
  // names the file and the reason and asks whether to close without saving; returns false when
  // the user answers No: the window, its list and whatever was closing stay.
  bool Form_Unload();

  // The list's entries, as bytes, in list order.
  std::vector<std::string> Entries() const;
  int ListCount() const;
  // The selected entry's index, or -1 when none is selected.
  int ListIndex();
  // Selects the entry at `index`; -1 selects none.
  void SetListIndex(int index);

  // Appends `bytes` to the list and saves the list over the working folder's favorites.fav at
  // once. Throws Failure when the save fails; the entry stays in the list.
  void AddAndSave(const std::string& bytes);

  void cmdAdd_Click();
  void cmdAddSite_Click();
  void cmdRemove_Click();
  void mnuMainRemove_Click();
  // Adds the links of a bookmarks file the user chooses that the list does not hold yet.
  void mnuMainImport_Click();
  // Writes every entry as a link of a bookmarks file the user names.
  void mnuMainExport_Click();
  void Command1_Click();
  void Command2_Click();
  void lstFavorites_DblClick();
  // A mouse button pressed over the list; returns whether the press was taken.
  bool lstFavorites_MouseDown(GdkEventButton* event);
  void Timer1_Timer();
  void lblNumber_Change();

  FocusKeepsSelectionView lstFavorites;
  Gtk::Entry txtLink;
  Gtk::Button cmdAddSite{"Add Current Site"};
  Gtk::Button cmdAdd{"Add"};
  Gtk::Button cmdRemove{"Remove"};
  Gtk::Label lblNumberOfFavs{"Number of Favorites:"};
  Gtk::Label lblNumber;
  Gtk::Button Command1{"Clear All"};
  Gtk::Button Command2{"Ok"};
  Timer Timer1{500};
  Gtk::Menu mnuMain;
  Gtk::MenuItem mnuMainRemove{"Remove"};
  Gtk::MenuItem mnuMainImport{"Import Bookmarks…"};
  Gtk::MenuItem mnuMainExport{"Export Bookmarks…"};

 protected:
  bool on_delete_event(GdkEventAny* event) override;

 private:
  // An entry's bytes, NUL included: a plain string column would end them at the first NUL.
  struct EntryBytes {
    std::string bytes;
  };
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(raw);
      add(shown);
    }
    // What the file holds, byte for byte; the list shows it as text.
    Gtk::TreeModelColumn<EntryBytes> raw;
    Gtk::TreeModelColumn<Glib::ustring> shown;
  };

  void AddEntry(const std::string& bytes);
  // Shows the list's menu under the list: the Menu key, Shift+F10.
  bool lstFavorites_PopupMenu();
  // Asks for a bookmarks file to read, or to write (the chooser confirms replacing one).
  std::optional<std::string> ChooseBookmarksFile(bool for_export);
  // The bookmarks file at `path` could not be read or written: tells why.
  void TellBookmarksFailure(const std::string& text);
  void RemoveSelected();
  std::string FilePath(const std::string& folder) const;

  Application& app_;
  TabOrderFixed client_;
  Gtk::ScrolledWindow list_frame_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> list_;
};

}  // namespace nimbrel
