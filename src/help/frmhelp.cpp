#include "help/frmhelp.h"

#include <gdkmm/cursor.h>

#include <iterator>
#include <memory>

#include "app.h"
#include "platform/app_icon.h"
#include "platform/twips.h"

namespace nimbrel {

namespace {

using Drawn = Picture::Drawn;

constexpr int kClientWidth = 7440;
constexpr int kClientHeight = 8775;
constexpr int kFirstPictureTop = 720;
constexpr int kRowHeight = 960;
constexpr int kTextBelowPicture = 360;
constexpr int kLeftTextLeft = 960;
constexpr int kRightPictureLeft = 3600;
constexpr int kRightTextLeft = 4680;
constexpr int kTextWidth = 2655;
constexpr int kTextHeight = 375;

struct RowDesign {
  const char* artwork;
  const char* tooltip;
  const char* text;
  Drawn drawn;
};

const RowDesign kLeftRows[] = {
    {"new-window", "New Window", "Open New Window", Drawn::NaturalSize},
    {"back", "Backward", "Navigate Backward", Drawn::Stretched},
    {"forward", "Forward", "Navigate Forward", Drawn::Stretched},
    {"stop", "Stop", "Stop loading the page", Drawn::Stretched},
    {"refresh", "Refresh", "Refresh", Drawn::Stretched},
    {"home", "Home", "Home", Drawn::Stretched},
    {"favorites", "Favorites", "Show Favorites", Drawn::NaturalSize},
};

const RowDesign kRightRows[] = {
    {"clear-history", "Clear History", "Clear History", Drawn::NaturalSize},
    {"save", "Save", "Save As..", Drawn::NaturalSize},
    {"popups", "Popup Enable/Disable", "Pop-ups On/Off", Drawn::NaturalSize},
    {"print", "Print", "Print", Drawn::NaturalSize},
    {"copy", "Copy", "Copy", Drawn::NaturalSize},
    {"cut", "Cut", "Cut", Drawn::NaturalSize},
    {"settings", "Settings", "Settings", Drawn::Stretched},
};

// The separator lines: top, left and right end, in twips.
struct LineDesign {
  int top;
  int from;
  int to;
};
constexpr LineDesign kLines[] = {{1680, -120, 7440}, {2640, -120, 7440}, {3600, -120, 7440},
                                 {4560, -120, 7440}, {5520, -120, 7440}, {6480, 0, 7560},
                                 {7440, 0, 7500}};

struct ShortcutDesign {
  const char* text;
  Rect place;
};
const ShortcutDesign kShortcuts[] = {
    {"Find : Ctrl + F", {1080, 8040, 1455, 255}},  {"Copy : Ctrl + C", {2760, 8040, 1815, 255}},
    {"Cut : Ctrl + X", {4560, 8040, 1815, 255}},   {"Refresh : F5", {1080, 8400, 1335, 255}},
    {"Paste : Ctrl + V", {2760, 8400, 1815, 255}}, {"Print: Ctrl + P", {4560, 8400, 1575, 255}},
};

int PictureTop(int row) {
  return kFirstPictureTop + kRowHeight * row;
}

void PlacePicture(Gtk::Fixed& client, Picture& picture, const Rect& place) {
  Place(client, picture, place);
  picture.SetDrawnSize(Px(place.width), Px(place.height));
}

// Top-left, as a plain label shows its text.
void PlaceText(Gtk::Fixed& client, Gtk::Label& label, const char* style_class, const Rect& place) {
  Style(label, style_class);
  label.set_xalign(0.0);
  label.set_yalign(0.0);
  Place(client, label, place);
}

}  // namespace

// Nothing the text asks for counts: the size request alone sizes the control.
void FixedSizeLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}
void FixedSizeLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}
void FixedSizeLabel::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = 0;
}
void FixedSizeLabel::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = 0;
}

frmhelp::Row::Row(const std::string& artwork, Picture::Drawn drawn, const std::string& tooltip,
                  const std::string& caption)
    : picture("artwork/help/" + artwork + ".bmp", drawn, tooltip), text(caption) {}

frmhelp::frmhelp(Application& app) : lblTitle("N i m b r e l  H e l p"), app_(app) {
  SetUpFixedWindow(*this, "Nimbrel Help", frame_, kClientWidth, kClientHeight, Placement::Centred);
  // Two lines run past the right edge; the frame keeps them from widening the window.
  frame_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  frame_.set_shadow_type(Gtk::SHADOW_NONE);
  frame_.add(client_);
  HoldStill(frame_);
  Style(client_, "classic");
  add(frame_);

  // The lines first, so that the pictures lie over them where they cross.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Style(lines[i], "window-text-line");
    Place(client_, lines[i], {kLines[i].from, kLines[i].top, kLines[i].to - kLines[i].from, 15});
  }

  Style(lblTitle, "help-title");
  lblTitle.set_xalign(0.5);
  lblTitle.set_yalign(0.5);
  Place(client_, lblTitle, {-120, 0, 7575, 735});

  for (int n = 0; n < static_cast<int>(std::size(kLeftRows)); ++n) {
    const RowDesign& design = kLeftRows[n];
    auto& row = *left.emplace_back(
        std::make_unique<Row>(design.artwork, design.drawn, design.tooltip, design.text));
    // Natural-size pictures are a pixel larger and stand a pixel further out.
    const bool natural = design.drawn == Drawn::NaturalSize;
    PlacePicture(
        client_, row.picture,
        natural ? Rect{-135, PictureTop(n), 1020, 1020} : Rect{-120, PictureTop(n), 1005, 1005});
    PlaceText(client_, row.text, "help-text",
              {kLeftTextLeft, PictureTop(n) + kTextBelowPicture, kTextWidth, kTextHeight});
  }
  for (int n = 0; n < static_cast<int>(std::size(kRightRows)); ++n) {
    const RowDesign& design = kRightRows[n];
    auto& row = *right.emplace_back(
        std::make_unique<Row>(design.artwork, design.drawn, design.tooltip, design.text));
    PlacePicture(client_, row.picture, {kRightPictureLeft, PictureTop(n), 1020, 1020});
    PlaceText(client_, row.text, "help-text",
              {kRightTextLeft, PictureTop(n) + kTextBelowPicture, kTextWidth, kTextHeight});
  }
  // The Stop picture shows the same pointer as on the browser window's toolbar.
  left[3]->picture.SetPointer(Gdk::ICON);

  Style(lblShortcutKeys, "help-heading");
  lblShortcutKeys.set_xalign(0.5);
  lblShortcutKeys.set_yalign(0.0);
  Place(client_, lblShortcutKeys, {0, 7560, 7455, 375});
  for (const ShortcutDesign& design : kShortcuts) {
    auto& label = *shortcuts.emplace_back(std::make_unique<FixedSizeLabel>(design.text));
    PlaceText(client_, label, "help-shortcut", design.place);
  }

  frame_.show_all();
}

bool frmhelp::on_delete_event(GdkEventAny*) {
  app_.UnloadHelp();
  return true;
}

}  // namespace nimbrel
