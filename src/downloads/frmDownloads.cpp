#include "downloads/frmDownloads.h"

#include "app.h"
#include "browser/engine/rules/download_list.h"
#include "platform/failure.h"
#include "platform/message_box.h"
#include "platform/window_setup.h"

namespace nimbrel {

namespace {
constexpr int kClientWidth = 7200;
constexpr int kClientHeight = 3390;

// A file name as the list can show it: bytes that are not UTF-8 become U+FFFD.
Glib::ustring Shown(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  Glib::ustring shown = valid;
  g_free(valid);
  return shown;
}
}  // namespace

frmDownloads::frmDownloads(Application& app) : app_(app) {
  SetUpFixedWindow(*this, "Downloads", client_, kClientWidth, kClientHeight,
                   Placement::WindowSystem);
  add(client_);

  list_ = Gtk::ListStore::create(columns_);
  lstDownloads.set_model(list_);
  lstDownloads.append_column("Name", columns_.name);
  lstDownloads.append_column("Progress", columns_.progress);
  // The name takes what the progress leaves; a long one is cut off, not the window widened.
  lstDownloads.get_column(0)->set_expand(true);
  lstDownloads.get_column(0)->set_resizable(true);
  if (auto* name = dynamic_cast<Gtk::CellRendererText*>(lstDownloads.get_column_cell_renderer(0)))
    name->property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
  lstDownloads.set_enable_search(false);
  lstDownloads.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  list_frame_.set_shadow_type(Gtk::SHADOW_IN);
  list_frame_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_frame_.add(lstDownloads);

  // clang-format off
  PlaceControls(*this, client_, {
      // control        left   top  width height  click
      {list_frame_,     { 120,  120, 6960, 2775}, nullptr},  // lstDownloads
      {cmdCancel,       { 120, 3015, 1215,  255}, &frmDownloads::cmdCancel_Click},
      {cmdOpen,         {1440, 3015, 1215,  255}, &frmDownloads::cmdOpen_Click},
      {cmdShowInFolder, {2760, 3015, 1695,  255}, &frmDownloads::cmdShowInFolder_Click},
      {cmdClose,        {5865, 3015, 1215,  255}, &frmDownloads::cmdClose_Click},
  });
  // clang-format on
  // No default or cancel button: Enter and Escape press none of them.
  for (Gtk::Button* button : {&cmdCancel, &cmdOpen, &cmdShowInFolder, &cmdClose}) {
    button->set_can_default(false);
    button->set_receives_default(false);
  }

  lstDownloads.get_selection()->signal_changed().connect(
      sigc::mem_fun(*this, &frmDownloads::lstDownloads_Click));
  // Tied to this window's life: the window is trackable, the list outlives it.
  app_.downloads().changed.connect(sigc::mem_fun(*this, &frmDownloads::Downloads_Change));

  client_.show_all();
  lstDownloads.grab_focus();
  EnableButtons();
}

void frmDownloads::Form_Load() {
  list_->clear();
  for (const DownloadNews& news : app_.downloads().items()) Fill(*list_->append(), news);
  SetListIndex(list_->children().empty() ? -1 : 0);
  EnableButtons();
}

void frmDownloads::Fill(const Gtk::TreeModel::Row& row, const DownloadNews& news) {
  row[columns_.id] = news.id;
  row[columns_.name] = Shown(news.name);
  row[columns_.progress] = Shown(ProgressText(news));
}

std::vector<frmDownloads::Row> frmDownloads::Rows() const {
  std::vector<Row> rows;
  for (const auto& row : list_->children())
    rows.push_back({Glib::ustring(row[columns_.name]), Glib::ustring(row[columns_.progress])});
  return rows;
}

int frmDownloads::SelectedId() {
  const auto selected = lstDownloads.get_selection()->get_selected();
  return selected ? static_cast<int>((*selected)[columns_.id]) : -1;
}

void frmDownloads::SetListIndex(int index) {
  auto selection = lstDownloads.get_selection();
  if (index < 0 || index >= static_cast<int>(list_->children().size())) {
    selection->unselect_all();
    return;
  }
  Gtk::TreeModel::Path path;
  path.push_back(index);
  selection->select(path);
  lstDownloads.scroll_to_row(path);
}

const DownloadNews* frmDownloads::Selected() {
  const int id = SelectedId();
  return id < 0 ? nullptr : app_.downloads().Find(id);
}

void frmDownloads::EnableButtons() {
  const DownloadNews* selected = Selected();
  cmdCancel.set_sensitive(selected != nullptr && Running(selected->state));
  const bool complete = selected != nullptr && selected->state == DownloadState::Complete;
  cmdOpen.set_sensitive(complete);
  cmdShowInFolder.set_sensitive(complete);
}

void frmDownloads::Downloads_Change(int id) {
  const DownloadNews* news = app_.downloads().Find(id);
  if (news == nullptr) return;
  for (const auto& row : list_->children()) {
    if (static_cast<int>(row[columns_.id]) != id) continue;
    // Changed in place: the selection and the scroll stay as the user left them.
    Fill(row, *news);
    EnableButtons();
    return;
  }
  // A new download goes first, as in the session's list.
  Fill(*list_->prepend(), *news);
  if (SelectedId() < 0) SetListIndex(0);
  EnableButtons();
}

void frmDownloads::lstDownloads_Click() {
  EnableButtons();
}

void frmDownloads::cmdCancel_Click() {
  const DownloadNews* selected = Selected();
  if (selected == nullptr || !Running(selected->state)) return;
  // The news of its end brings the row and the buttons up to date.
  app_.CancelDownload(selected->id);
}

template <class Request>
void frmDownloads::WithSelectedFile(Request&& request) {
  const DownloadNews* selected = Selected();
  if (selected == nullptr || selected->state != DownloadState::Complete) return;
  const std::string path = selected->folder + "/" + selected->name;
  try {
    request(app_.desktop(), path);
  } catch (const Failure& failure) {
    // The box waits in a loop of its own, where the last browser window may close and unload
    // this window: it lives until the handler returns.
    const auto alive = shared_from_this();
    app_.messages().Show(failure.what(), Buttons::OK, Icon::Error, kAppTitle);
  }
}

void frmDownloads::cmdOpen_Click() {
  WithSelectedFile([](Desktop& desktop, const std::string& path) { desktop.Open(path); });
}

void frmDownloads::cmdShowInFolder_Click() {
  WithSelectedFile([](Desktop& desktop, const std::string& path) { desktop.ShowInFolder(path); });
}

void frmDownloads::cmdClose_Click() {
  app_.UnloadDownloadsWindow();
}

bool frmDownloads::on_delete_event(GdkEventAny*) {
  app_.UnloadDownloadsWindow();
  return true;
}

}  // namespace nimbrel
