#include "settings/frmSettings.h"

#include <gdkmm/window.h>

#include "app.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/twips.h"
#include "platform/window_setup.h"

namespace nimbrel {

namespace {
constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 960;
constexpr int kLineTop = 480;
}  // namespace

frmSettings::frmSettings(Application& app) : app_(app) {
  SetUpFixedWindow(*this, "Nimbrel - Startup Page", client_, kClientWidth, kClientHeight,
                   Placement::Centred);
  add(client_);

  lblStartupPage.set_xalign(1.0);
  txtStartupPage.set_text("about:blank");
  Style(Line1, "window-text-line");
  // clang-format off
  PlaceControls(*this, client_, {
      // control        left     top     width       height  click
      {lblStartupPage,  {   0,     120,        1095, 285}, nullptr},
      {txtStartupPage,  {1200,     120,        3375, 285}, nullptr},
      {Line1,           {   0, kLineTop, kClientWidth,  15}, nullptr},
      {cmdSaveSettings, { 120,     600,        1215, 255}, &frmSettings::cmdSaveSettings_Click},
      {cmdBlank,        {1680,     600,        1335, 255}, &frmSettings::cmdBlank_Click},
      {cmdCancel,       {3360,     600,        1215, 255}, &frmSettings::cmdCancel_Click},
  });
  // clang-format on
  // No default or cancel button: Enter and Escape press none of them.
  for (Gtk::Button* button : {&cmdSaveSettings, &cmdBlank, &cmdCancel}) {
    button->set_can_default(false);
    button->set_receives_default(false);
  }
  client_.show_all();
}

int frmSettings::OuterWidth() const {
  if (auto window = get_window()) {
    Gdk::Rectangle frame;
    window->get_frame_extents(frame);
    if (frame.get_width() > 0) return Twips(frame.get_width());
  }
  return kClientWidth;
}

void frmSettings::Form_Load() {
  // The line runs across the whole client area, from the window's left edge to its outer width.
  Resize(Line1, OuterWidth(), 15);
  txtStartupPage.set_text(
      app_.store().GetSetting(kSettingsApp, kSettingsSection, kStartupPageKey, ""));
}

void frmSettings::cmdBlank_Click() {
  txtStartupPage.set_text("about:blank");
}

void frmSettings::cmdSaveSettings_Click() {
  try {
    app_.store().SaveSetting(kSettingsApp, kSettingsSection, kStartupPageKey,
                             txtStartupPage.get_text());
  } catch (const Failure& failure) {
    // Nothing typed is lost: the window stays open with the edit.
    app_.messages().Show(failure.what(), Buttons::OK, Icon::Error, kAppTitle);
    return;
  }
  app_.UnloadSettings();
}

void frmSettings::cmdCancel_Click() {
  app_.UnloadSettings();
}

bool frmSettings::on_delete_event(GdkEventAny*) {
  app_.UnloadSettings();
  return true;
}

}  // namespace nimbrel
