/*
 * Builds the help window, a still picture with no input beyond closing. Two columns of seven rows
 * each pair a toolbar picture with a caption; a row's artwork and tooltip come from the browser
 * window's control table, looked up by which form1 member the row names. Separator lines, a
 * spaced-out title and shortcut-key labels complete a fixed layout whose positions come from the
 * tables below. Closing the window goes to the application's UnloadHelp.
 */
#include "help/frmhelp.h"

#include <gdkmm/cursor.h>

#include <iterator>
#include <memory>

#include "app.h"
#include "browser/form1.h"
#include "platform/twips.h"
#include "platform/window_setup.h"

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

// A row: the browser window's toolbar picture it shows (its artwork and tooltip come from the
// browser window's control table), how it is drawn here, and its text.
struct RowDesign {
  // Which form1 member the row shows; form1::RowOf uses it to find that member's artwork and
  // tooltip.
  Gtk::Widget& (*picture)(form1&);
  Drawn drawn;
  const char* text;
};

// Array order is row order, top first; the Stop row's index, 3, is used in the constructor.
const RowDesign kLeftRows[] = {
    {form1::Member<&form1::Image7>, Drawn::NaturalSize, "Open New Window"},
    {form1::Member<&form1::Image5>, Drawn::Stretched, "Navigate Backward"},
    {form1::Member<&form1::Image4>, Drawn::Stretched, "Navigate Forward"},
    {form1::Member<&form1::Image1>, Drawn::Stretched, "Stop loading the page"},
    {form1::Member<&form1::Image3>, Drawn::Stretched, "Refresh"},
    {form1::Member<&form1::Image2>, Drawn::Stretched, "Home"},
    {form1::Member<&form1::Image6>, Drawn::NaturalSize, "Show Favorites"},
};

const RowDesign kRightRows[] = {
    {form1::Member<&form1::Image8>, Drawn::NaturalSize, "Clear History"},
    {form1::Member<&form1::Image9>, Drawn::NaturalSize, "Save As.."},
    {form1::Member<&form1::Image10>, Drawn::NaturalSize, "Pop-ups On/Off"},
    {form1::Member<&form1::Image11>, Drawn::NaturalSize, "Print"},
    {form1::Member<&form1::Image12>, Drawn::NaturalSize, "Copy"},
    {form1::Member<&form1::Image13>, Drawn::NaturalSize, "Cut"},
    {form1::Member<&form1::Image14>, Drawn::Stretched, "Settings"},
};

std::unique_ptr<frmhelp::Row> MakeRow(const RowDesign& design) {
  const form1::DesignRow& toolbar = form1::RowOf(design.picture);
  return std::make_unique<frmhelp::Row>(toolbar.artwork, toolbar.tooltip, design.drawn,
                                        design.text);
}

// The separator lines: top, left and right end, in twips.
struct LineDesign {
  int top;
  int from;
  int to;
};
// Seven entries, one per element of `lines`; the loop indexes this table by `lines.size()`, so the
// two counts must stay equal.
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

// Rows are evenly spaced: row 2 has its picture top at 720 + 960 × 2 = 2640.
int PictureTop(int row) {
  return kFirstPictureTop + kRowHeight * row;
}

void PlacePicture(Gtk::Fixed& client, Picture& picture, const Rect& place) {
  Place(client, picture, place);
  // The drawing size is set in pixels from the placed size, so a stretched picture fills its whole
  // rectangle.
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

frmhelp::Row::Row(const std::string& artwork, const std::string& tooltip, Picture::Drawn drawn,
                  const std::string& caption)
    : text(caption) {
  // The artwork name from the toolbar table becomes a file path, as in "artwork/help/<name>.bmp".
  picture.SetArtwork("artwork/help/" + artwork + ".bmp", drawn);
  picture.set_tooltip_text(tooltip);
}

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
    // Each line is 15 high and `to - from` wide: the first starts at -120 and is 7560 wide,
    // reaching past the 7440-wide client area.
    Place(client_, lines[i], {kLines[i].from, kLines[i].top, kLines[i].to - kLines[i].from, 15});
  }

  Style(lblTitle, "help-title");
  lblTitle.set_xalign(0.5);
  lblTitle.set_yalign(0.5);
  Place(client_, lblTitle, {-120, 0, 7575, 735});

  for (int n = 0; n < static_cast<int>(std::size(kLeftRows)); ++n) {
    const RowDesign& design = kLeftRows[n];
    auto& row = *left.emplace_back(MakeRow(design));
    // Natural-size pictures are a pixel larger and stand a pixel further out.
    const bool natural = design.drawn == Drawn::NaturalSize;
    PlacePicture(
        client_, row.picture,
        natural ? Rect{-135, PictureTop(n), 1020, 1020} : Rect{-120, PictureTop(n), 1005, 1005});
    // Captions start 360 below their picture's top: row 0's caption top is 720 + 360 = 1080.
    PlaceText(client_, row.text, "help-text",
              {kLeftTextLeft, PictureTop(n) + kTextBelowPicture, kTextWidth, kTextHeight});
  }
  for (int n = 0; n < static_cast<int>(std::size(kRightRows)); ++n) {
    const RowDesign& design = kRightRows[n];
    auto& row = *right.emplace_back(MakeRow(design));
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
    // The vector owns each shortcut label, which lives as long as the window.
    auto& label = *shortcuts.emplace_back(std::make_unique<FixedSizeLabel>(design.text));
    PlaceText(client_, label, "help-shortcut", design.place);
  }

  frame_.show_all();
}

bool frmhelp::on_delete_event(GdkEventAny*) {
  // The application handles the unload; returning true stops GTK from destroying the window
  // itself.
  app_.UnloadHelp();
  return true;
}

}  // namespace nimbrel
