// The browser window: how it is built, its start-up sequence and its close.
#include "browser/form1.h"

#include <gdkmm/cursor.h>

#include "app.h"
#include "browser/layout.h"
#include "favorites/frmFavorites.h"
#include "platform/app_icon.h"
#include "platform/failure.h"
#include "platform/twips.h"
#include "settings/frmSettings.h"

namespace nimbrel {

namespace {

using Drawn = Picture::Drawn;

// The restored window: its client area and where it stands on the screen.
constexpr Rect kRestored{1200, 2580, 15240, 11115};
// The pop-up banner sits inside the address strip, vertically centred.
constexpr int kBannerTop = 60;

}  // namespace

form1::form1(Application& app, std::unique_ptr<BrowserEngine> engine)
    : Image7("artwork/toolbar/new-window.jpg", Drawn::NaturalSize, "New Window"),
      Image5("artwork/toolbar/back.jpg", Drawn::Stretched, "Backward"),
      Image4("artwork/toolbar/forward.jpg", Drawn::Stretched, "Forward"),
      Image1("artwork/toolbar/stop.jpg", Drawn::Stretched, "Stop"),
      Image3("artwork/toolbar/refresh.jpg", Drawn::Stretched, "Refresh"),
      Image2("artwork/toolbar/home.jpg", Drawn::Stretched, "Home"),
      Image6("artwork/toolbar/favorites.jpg", Drawn::NaturalSize, "Favorites"),
      Image8("artwork/toolbar/clear-history.jpg", Drawn::NaturalSize, "Clear History"),
      Image9("artwork/toolbar/save.jpg", Drawn::NaturalSize, "Save"),
      Image10("artwork/toolbar/popups.jpg", Drawn::NaturalSize, "Popup Enable/Disable"),
      Image11("artwork/toolbar/print.jpg", Drawn::NaturalSize, "Print"),
      Image12("artwork/toolbar/copy.jpg", Drawn::NaturalSize, "Copy"),
      Image13("artwork/toolbar/cut.jpg", Drawn::NaturalSize, "Cut"),
      Image20("artwork/toolbar/help.jpg", Drawn::Stretched, "Help!"),
      Image14("artwork/toolbar/settings.jpg", Drawn::NaturalSize, "Settings"),
      Image18("artwork/banners/webkitgtk.jpg", Drawn::NaturalSize, ""),
      Image19("artwork/banners/gtk.jpg", Drawn::NaturalSize, ""),
      WebBrowser1(*engine),
      ProgressBar1(Picture2.fixed(), {14760, 0, 465, 1065}),
      app_(app),
      engine_(std::move(engine)) {
  InstallStyles();
  set_title("Nimbrel");
  SetAppIcon(*this);
  set_default_size(Px(kRestored.width), Px(kRestored.height));
  move(Px(kRestored.left), Px(kRestored.top));
  Style(*this, "classic");

  frame_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  frame_.set_shadow_type(Gtk::SHADOW_NONE);
  frame_.add(client_);
  add(frame_);

  BuildToolbar();
  BuildAddressStrip();
  BuildStatusStrip();
  Place(client_, Picture2, {0, 0, 15255, 1050});
  Place(client_, Picture3, {0, 1040, 15255, 495});
  Place(client_, Picture1, {0, 1510, 15240, 440});
  Place(client_, WebBrowser1.widget(), {0, kBrowserAreaTop, 15255, 9015});
  WebBrowser1.SetWidth(15255);
  WebBrowser1.SetHeight(9015);
  Place(client_, popups, {7680, 2160, 975, 255});
  Place(client_, cmdgo, {1560, 8160, 855, 255});
  Place(client_, cmdsearch, {2400, 8160, 1095, 300});

  frame_.show_all();
  // Shown at creation: the banner, with no text yet. Never shown: the switch, the two hidden
  // buttons, the quick favorites list and the click area over "Clear".
  for (Gtk::Widget* hidden :
       std::initializer_list<Gtk::Widget*>{&popups, &cmdgo, &cmdsearch, &Combo2, &Image17})
    hidden->hide();

  ConnectHandlers();
}

form1::~form1() = default;

void form1::BuildToolbar() {
  Gtk::Fixed& bar = Picture2.fixed();
  struct Slot {
    Picture& picture;
    Rect place;
  };
  for (const Slot& slot :
       {Slot{Image7, {0, 0, 900, 930}}, Slot{Image5, {960, 0, 1005, 1005}},
        Slot{Image4, {1920, 0, 1005, 1005}}, Slot{Image1, {2880, 0, 1005, 1005}},
        Slot{Image3, {3840, 0, 1005, 1005}}, Slot{Image2, {4800, 0, 1005, 1005}},
        Slot{Image6, {5760, 0, 900, 930}}, Slot{Image8, {6720, 0, 1005, 915}},
        Slot{Image9, {7680, 0, 1020, 930}}, Slot{Image10, {8640, 0, 1005, 945}},
        Slot{Image11, {9600, 0, 1005, 945}}, Slot{Image12, {10560, 0, 1005, 945}},
        Slot{Image13, {11520, 0, 990, 945}}, Slot{Image20, {12840, 120, 795, 795}},
        Slot{Image14, {13800, 0, 1005, 930}}}) {
    Place(bar, slot.picture, slot.place);
    slot.picture.SetDrawnSize(Px(slot.place.width), Px(slot.place.height));
  }
  Image1.SetPointer(Gdk::ICON);
  // The progress bar (placed by its own constructor) stays on top at the strip's right end.
}

void form1::BuildAddressStrip() {
  Gtk::Fixed& strip = Picture3.fixed();
  Style(Label1, "address-label");
  Combo1.set_text(kDefaultSiteAddress);
  // The boxes are as wide as their places, not as wide as their texts.
  for (Gtk::Entry* box : {cmbsearch.get_entry(), Combo2.get_entry(), &Combo1})
    box->set_width_chars(1);
  cmbsearch.get_entry()->set_text("Input your search phrase here");
  cmbsearch.set_tooltip_text("Input the search phrase here");
  Style(cmbsearch, "search-box");
  Combo2.get_entry()->set_text("Favorites");
  Combo2.set_tooltip_text("Browse you bookmarks here");
  Style(Label5, "popup-banner");
  Label5.set_text("");
  // Click areas lie under their labels, so the labels' tooltips show.
  Place(strip, Label1, {120, 120, 615, 315});
  Place(strip, Combo1, {840, 80, 4695, 315});
  Place(strip, Image15, {5880, 75, 810, 330});
  Place(strip, Label2, {5880, 120, 855, 315});
  Place(strip, cmbsearch, {6840, 80, 2295, 315});
  Place(strip, Image16, {9240, 75, 1500, 330});
  Place(strip, Label3, {9360, 75, 1215, 315});
  Place(strip, Combo2, {10800, 80, 3255, 315});
  Place(strip, Label5, {13320, kBannerTop, 1935, 375});
  Place(strip, Image17, {14130, 75, 1050, 330});
  Place(strip, Label4, {14160, 75, 975, 315});
}

void form1::BuildStatusStrip() {
  Gtk::Fixed& strip = Picture1.fixed();
  Style(lblStatus, "status-label");
  lblStatus.set_line_wrap(true);
  lblStatus.set_xalign(0);
  lblStatus.set_yalign(0);
  Place(strip, Image18, {120, 45, 3315, 330});
  Place(strip, Image19, {3525, 45, 2220, 330});
  Place(strip, lblStatus, {5880, 120, 9375, 315});
}

namespace {

// The character a key press types, as the handlers see it: 13 for Enter.
int KeyAsciiOf(const GdkEventKey* key) {
  switch (key->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return 13;
    default:
      return static_cast<int>(gdk_keyval_to_unicode(key->keyval));
  }
}

}  // namespace

void form1::ConnectHandlers() {
  auto key_press = [](auto handler) {
    return [handler](GdkEventKey* key) {
      int KeyAscii = KeyAsciiOf(key);
      handler(KeyAscii);
      return KeyAscii == 0;  // a dropped character never reaches the box
    };
  };
  Combo1.signal_key_press_event().connect(key_press([this](int& k) { Combo1_KeyPress(k); }), false);
  cmbsearch.get_entry()->signal_key_press_event().connect(
      [this, key_press](GdkEventKey* key) {
        cmbsearch_KeyDown(static_cast<int>(key->keyval), static_cast<int>(key->state));
        return key_press([this](int& k) { cmbsearch_KeyPress(k); })(key);
      },
      false);

  cmdgo.signal_clicked().connect(sigc::mem_fun(*this, &form1::cmdgo_Click));
  cmdsearch.signal_clicked().connect(sigc::mem_fun(*this, &form1::cmdsearch_Click));
  struct Binding {
    Clickable& control;
    void (form1::*handler)();
  };
  for (const Binding& b :
       {Binding{Label2, &form1::Label2_Click},   Binding{Image15, &form1::Image15_Click},
        Binding{Image2, &form1::Image2_Click},   Binding{Image5, &form1::Image5_Click},
        Binding{Image4, &form1::Image4_Click},   Binding{Image3, &form1::Image3_Click},
        Binding{Image1, &form1::Image1_Click},   Binding{Image9, &form1::Image9_Click},
        Binding{Image11, &form1::Image11_Click}, Binding{Image12, &form1::Image12_Click},
        Binding{Image13, &form1::Image13_Click}, Binding{Image6, &form1::Image6_Click},
        Binding{Image14, &form1::Image14_Click}, Binding{Image20, &form1::Image20_Click},
        Binding{Image18, &form1::Image18_Click}, Binding{Image19, &form1::Image19_Click},
        Binding{Label3, &form1::Label3_Click},   Binding{Image16, &form1::Image16_Click},
        Binding{Image10, &form1::Image10_Click}, Binding{Image7, &form1::Image7_Click},
        Binding{Label4, &form1::Label4_Click},   Binding{Image17, &form1::Image17_Click}})
    b.control.signal_click().connect(sigc::mem_fun(*this, b.handler));
  Combo2.signal_changed().connect(sigc::mem_fun(*this, &form1::Combo2_Change));
  // Enter that no focused control takes goes to the default command. The two buttons are
  // hidden, and the toolkit's own default button only answers when it is shown, so the window
  // presses them itself.
  g_signal_connect(gobj(), "activate-default", G_CALLBACK(+[](GtkWindow* window, gpointer self) {
                     g_signal_stop_emission_by_name(window, "activate-default");
                     Guarded([&] { static_cast<form1*>(self)->ActivateDefault(); });
                   }),
                   this);

  WebBrowser1.StatusTextChange.connect(sigc::mem_fun(*this, &form1::WebBrowser1_StatusTextChange));
  WebBrowser1.ProgressChange.connect(sigc::mem_fun(*this, &form1::WebBrowser1_ProgressChange));
  WebBrowser1.DownloadBegin.connect(sigc::mem_fun(*this, &form1::WebBrowser1_DownloadBegin));
  WebBrowser1.NavigateComplete2.connect(
      sigc::mem_fun(*this, &form1::WebBrowser1_NavigateComplete2));
  WebBrowser1.NewWindow2.connect(sigc::mem_fun(*this, &form1::WebBrowser1_NewWindow2));
  ConnectPageRequests();
}

void form1::Form_Load() {
  NavigateToStartupPage();
  maximize();
  NumberOfTimesClicked = 0;
  AllowPopups = kTrue;
  FillQuickFavorites();
  // From here on each step is tried in turn.
  Try([&] { HandOverHistory(); });
  Try([&] { Label5.hide(); });
}

void form1::NavigateToStartupPage() {
  if (app_.settings().StartupPage().empty()) {
    WebBrowser1.Navigate("about:blank");
    return;
  }
  Combo1.set_text(app_.settings().StartupPage());
  cmdgo_Click();
}

void form1::Form_Unload() {
  if (app_.SettingsLoaded()) app_.UnloadSettings();
  if (app_.FavoritesLoaded()) app_.UnloadFavorites();
}

// The page may ask to stay first; WindowClosing unloads the window once it may go.
bool form1::on_delete_event(GdkEventAny*) {
  WebBrowser1.TryClose();
  return true;
}

void form1::cmdgo_Click() {
  WebBrowser1.Navigate(Combo1.get_text());
}

void form1::SetDefaultCommand(DefaultCommand command) {
  default_ = command;
}

void form1::ActivateDefault() {
  if (default_ == DefaultCommand::Go) cmdgo.clicked();
  if (default_ == DefaultCommand::Search) cmdsearch.clicked();
}

}  // namespace nimbrel
