// The Downloads window: this session's file downloads, newest first, and what can be done with
// the one selected.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace nimbrel {

class Application;
struct DownloadNews;

class frmDownloads : public Gtk::Window, public std::enable_shared_from_this<frmDownloads> {
 public:
  explicit frmDownloads(Application& app);

  // Fills the list from the session's downloads and selects the newest.
  void Form_Load();

  // A row as the list shows it.
  struct Row {
    std::string name;
    std::string progress;
    bool operator==(const Row&) const = default;
  };
  // The rows in list order, newest first.
  std::vector<Row> Rows() const;
  // The selected download's id, or -1 when none is selected.
  int SelectedId();
  // Selects the row at `index`; -1 selects none.
  void SetListIndex(int index);

  void lstDownloads_Click();
  void cmdCancel_Click();
  void cmdOpen_Click();
  void cmdShowInFolder_Click();
  void cmdClose_Click();
  // A download of the session began, moved on or ended.
  void Downloads_Change(int id);

  FocusKeepsSelectionView lstDownloads;
  Gtk::Button cmdCancel{"Cancel"};
  Gtk::Button cmdOpen{"Open"};
  Gtk::Button cmdShowInFolder{"Show in Folder"};
  Gtk::Button cmdClose{"Close"};

 protected:
  bool on_delete_event(GdkEventAny* event) override;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(id);
      add(name);
      add(progress);
    }
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<Glib::ustring> progress;
  };

  void Fill(const Gtk::TreeModel::Row& row, const DownloadNews& news);
  // The selected download as the session knows it now, or null.
  const DownloadNews* Selected();
  // Each button is sensitive only when it fits the selected download's state.
  void EnableButtons();
  // Runs one of the desktop's programs on the selected download's file; a failure is told.
  template <class Request>
  void WithSelectedFile(Request&& request);

  Application& app_;
  Gtk::Fixed client_;
  Gtk::ScrolledWindow list_frame_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> list_;
};

}  // namespace nimbrel
