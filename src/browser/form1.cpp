// The browser window: how it is built, its start-up sequence and its close.
#include "browser/form1.h"

#include <gdkmm/cursor.h>

#include "app.h"
#include "browser/caption.h"
#include "browser/layout.h"
#include "platform/failure.h"
#include "platform/twips.h"
#include "platform/window_setup.h"

namespace nimbrel {

namespace {

using Drawn = Picture::Drawn;
using In = form1::In;

// The restored window: its client area and where it stands on the screen.
constexpr Rect kRestored{1200, 2580, 15240, 11115};
// The pop-up banner sits inside the address strip, vertically centred.
constexpr int kBannerTop = 60;

constexpr Drawn kNatural = Drawn::NaturalSize;
constexpr Drawn kStretched = Drawn::Stretched;

Gtk::Widget& BrowserArea(form1& window) {
  return window.WebBrowser1.widget();
}

template <auto member>
constexpr auto M = &form1::Member<member>;

}  // namespace

const std::vector<form1::DesignRow>& form1::Controls() {
  // clang-format off
  static const std::vector<DesignRow> rows = {
    // control, strip, place (left, top, width, height in twips), artwork, tooltip, drawn, shown, click
    {M<&form1::Picture2>,  In::Window,       {    0,               0, 15255, 1050}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {M<&form1::Picture3>,  In::Window,       {    0,            1040, 15255,  495}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {M<&form1::Picture1>,  In::Window,       {    0,            1510, 15240,  440}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {BrowserArea,          In::Window,       {    0, kBrowserAreaTop, 15255, 9015}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {M<&form1::popups>,    In::Window,       { 7680,            2160,   975,  255}, nullptr,         nullptr,                        kNatural,   false, nullptr},
    {M<&form1::cmdgo>,     In::Window,       { 1560,            8160,   855,  255}, nullptr,         nullptr,                        kNatural,   false, &form1::cmdgo_Click},
    {M<&form1::cmdsearch>, In::Window,       { 2400,            8160,  1095,  300}, nullptr,         nullptr,                        kNatural,   false, &form1::cmdsearch_Click},
    {M<&form1::Image7>,    In::Toolbar,      {    0,               0,   900,  930}, "new-window",    "New Window",                   kNatural,   true,  &form1::Image7_Click},
    {M<&form1::Image5>,    In::Toolbar,      {  960,               0,  1005, 1005}, "back",          "Backward",                     kStretched, true,  &form1::Image5_Click},
    {M<&form1::Image4>,    In::Toolbar,      { 1920,               0,  1005, 1005}, "forward",       "Forward",                      kStretched, true,  &form1::Image4_Click},
    {M<&form1::Image1>,    In::Toolbar,      { 2880,               0,  1005, 1005}, "stop",          "Stop",                         kStretched, true,  &form1::Image1_Click},
    {M<&form1::Image3>,    In::Toolbar,      { 3840,               0,  1005, 1005}, "refresh",       "Refresh",                      kStretched, true,  &form1::Image3_Click},
    {M<&form1::Image2>,    In::Toolbar,      { 4800,               0,  1005, 1005}, "home",          "Home",                         kStretched, true,  &form1::Image2_Click},
    {M<&form1::Image6>,    In::Toolbar,      { 5760,               0,   900,  930}, "favorites",     "Favorites",                    kNatural,   true,  &form1::Image6_Click},
    {M<&form1::Image8>,    In::Toolbar,      { 6720,               0,  1005,  915}, "clear-history", "Clear History",                kNatural,   true,  &form1::Image8_Click},
    {M<&form1::Image9>,    In::Toolbar,      { 7680,               0,  1020,  930}, "save",          "Save",                         kNatural,   true,  &form1::Image9_Click},
    {M<&form1::Image10>,   In::Toolbar,      { 8640,               0,  1005,  945}, "popups",        "Popup Enable/Disable",         kNatural,   true,  &form1::Image10_Click},
    {M<&form1::Image11>,   In::Toolbar,      { 9600,               0,  1005,  945}, "print",         "Print",                        kNatural,   true,  &form1::Image11_Click},
    {M<&form1::Image12>,   In::Toolbar,      {10560,               0,  1005,  945}, "copy",          "Copy",                         kNatural,   true,  &form1::Image12_Click},
    {M<&form1::Image13>,   In::Toolbar,      {11520,               0,   990,  945}, "cut",           "Cut",                          kNatural,   true,  &form1::Image13_Click},
    {M<&form1::Image20>,   In::Toolbar,      {12840,             120,   795,  795}, "help",          "Help!",                        kStretched, true,  &form1::Image20_Click},
    {M<&form1::Image14>,   In::Toolbar,      {13800,               0,  1005,  930}, "settings",      "Settings",                     kNatural,   true,  &form1::Image14_Click},
    // Click areas lie under their labels, so that the labels' tooltips show.
    {M<&form1::Label1>,    In::AddressStrip, {  120,             120,   615,  315}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {M<&form1::Combo1>,    In::AddressStrip, {  840,              80,  4695,  315}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {M<&form1::Image15>,   In::AddressStrip, { 5880,              75,   810,  330}, nullptr,         nullptr,                        kNatural,   true,  &form1::Image15_Click},
    {M<&form1::Label2>,    In::AddressStrip, { 5880,             120,   855,  315}, nullptr,         "Go",                           kNatural,   true,  &form1::Label2_Click},
    {M<&form1::cmbsearch>, In::AddressStrip, { 6840,              80,  2295,  315}, nullptr,         "Input the search phrase here", kNatural,   true,  nullptr},
    {M<&form1::Image16>,   In::AddressStrip, { 9240,              75,  1500,  330}, nullptr,         nullptr,                        kNatural,   true,  &form1::Image16_Click},
    {M<&form1::Label3>,    In::AddressStrip, { 9360,              75,  1215,  315}, nullptr,         "Search",                       kNatural,   true,  &form1::Label3_Click},
    {M<&form1::Combo2>,    In::AddressStrip, {10800,              80,  3255,  315}, nullptr,         "Browse you bookmarks here",    kNatural,   false, nullptr},
    {M<&form1::Label5>,    In::AddressStrip, {13320,      kBannerTop,  1935,  375}, nullptr,         nullptr,                        kNatural,   true,  nullptr},
    {M<&form1::Image17>,   In::AddressStrip, {14130,              75,  1050,  330}, nullptr,         nullptr,                        kNatural,   false, &form1::Image17_Click},
    {M<&form1::Label4>,    In::AddressStrip, {14160,              75,   975,  315}, nullptr,         "Clear all Favorites",          kNatural,   true,  &form1::Label4_Click},
    {M<&form1::Image18>,   In::StatusStrip,  {  120,              45,  3315,  330}, "webkitgtk",     nullptr,                        kNatural,   true,  &form1::Image18_Click},
    {M<&form1::Image19>,   In::StatusStrip,  { 3525,              45,  2220,  330}, "gtk",           nullptr,                        kNatural,   true,  &form1::Image19_Click},
    {M<&form1::lblStatus>, In::StatusStrip,  { 5880,             120,  9375,  315}, nullptr,         nullptr,                        kNatural,   true,  &form1::lblStatus_Click},
  };
  // clang-format on
  return rows;
}

const form1::DesignRow& form1::RowOf(Gtk::Widget& (*control)(form1&)) {
  for (const DesignRow& row : Controls())
    if (row.control == control) return row;
  throw Failure("no such control in the browser window");
}

form1::form1(Application& app, std::unique_ptr<BrowserEngine> engine)
    : WebBrowser1(*engine),
      ProgressBar1(Picture2.fixed(), {14760, 0, 465, 1065}),
      app_(app),
      engine_(std::move(engine)) {
  InstallStyles();
  set_title(WebBrowser1.Private() ? "Nimbrel" + kPrivateCaptionSuffix : "Nimbrel");
  SetAppIcon(*this);
  set_default_size(Px(kRestored.width), Px(kRestored.height));
  move(Px(kRestored.left), Px(kRestored.top));
  Style(*this, "classic");

  add(client_);

  StyleControls();
  BuildControls();
  SetTabStops();
  ConnectHandlers();
  ConnectKeyboard();
  ConnectDrops();
  ConnectHistory();
  DescribeControls();
  // The controls are laid out at once for the restored window's size, so that the first size
  // the window reports changes none of them. A browser area that changed size right after it
  // is first shown would make the engine wait for its page to follow, while a new window's page
  // starts loading.
  client_width_px_ = Px(kRestored.width);
  client_height_px_ = Px(kRestored.height);
  Form_Resize();
}

form1::~form1() {
  show_anyway_.disconnect();
  focus_moved_.disconnect();  // the controls going one by one move the focus
  client_allocated_.disconnect();
}

Gtk::Fixed& form1::Container(In strip) {
  switch (strip) {
    case In::Toolbar:
      return Picture2.fixed();
    case In::AddressStrip:
      return Picture3.fixed();
    case In::StatusStrip:
      return Picture1.fixed();
    case In::Window:
      break;
  }
  return client_;
}

void form1::BuildControls() {
  for (const DesignRow& row : Controls()) {
    Gtk::Widget& control = row.control(*this);
    if (row.artwork != nullptr) {
      auto& picture = dynamic_cast<Picture&>(control);
      // The toolbar's pictures have a transparent ground, so that they sit on the strip in any
      // theme's colour; the banners lie on their own white.
      const bool banner = row.strip == In::StatusStrip;
      picture.SetArtwork(std::string("artwork/") + (banner ? "banners/" : "toolbar/") +
                             row.artwork + (banner ? ".jpg" : ".png"),
                         row.drawn);
      picture.SetDrawnSize(Px(row.place.width), Px(row.place.height));
    }
    if (row.tooltip != nullptr) control.set_tooltip_text(row.tooltip);
    sigc::slot<void()> click;
    if (row.click != nullptr) click = sigc::mem_fun(*this, row.click);
    PlaceControl(Container(row.strip), control, row.place, click);
  }
  Image1.SetPointer(Gdk::ICON);
  const Rect area = PlaceOf(WebBrowser1.widget());
  WebBrowser1.SetWidth(area.width);
  WebBrowser1.SetHeight(area.height);

  client_.show_all();
  for (const DesignRow& row : Controls())
    if (!row.shown) row.control(*this).hide();
}

void form1::SetTabStops() {
  // The address strip's boxes and the labels that act, the toolbar's pictures from left to right
  // (the table holds them in that order), the status strip's pictures that act, then the page;
  // after the page Tab starts over. Click areas lie under labels that run the same command.
  std::vector<Gtk::Widget*> stops{&Combo1, &Label2, cmbsearch.get_entry(), &Label3, &Label4};
  for (const In strip : {In::Toolbar, In::StatusStrip})
    for (const DesignRow& row : Controls())
      if (row.strip == strip && row.artwork != nullptr &&
          (strip == In::Toolbar || row.click != nullptr))
        stops.push_back(&row.control(*this));
  for (Gtk::Widget* stop : stops)
    if (dynamic_cast<Clickable*>(stop) != nullptr) stop->set_can_focus(true);
  stops.push_back(&WebBrowser1.widget());
  client_.SetTabOrder(stops);
}

void form1::StyleControls() {
  Style(Label1, "address-label");
  Combo1.set_text(kDefaultSiteAddress);
  // The boxes are as wide as their places, not as wide as their texts.
  for (Gtk::Entry* box : {cmbsearch.get_entry(), Combo2.get_entry(), &Combo1})
    box->set_width_chars(1);
  cmbsearch.get_entry()->set_text("Input your search phrase here");
  Style(cmbsearch, "search-box");
  Combo2.get_entry()->set_text("Favorites");
  Style(Label5, "popup-banner");
  Label5.set_text("");
  Style(lblStatus, "status-label");
  lblStatus.set_line_wrap(true);
  lblStatus.set_xalign(0);
  lblStatus.set_yalign(0);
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
      if (KeyAscii == 0) return false;  // no character: the box's ordinary editing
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
  WebBrowser1.TitleChange.connect(sigc::mem_fun(*this, &form1::WebBrowser1_TitleChange));
  WebBrowser1.PointerOverLink.connect(
      sigc::mem_fun(*this, &form1::WebBrowser1_PointerOverLink));
  WebBrowser1.NewWindow2.connect(sigc::mem_fun(*this, &form1::WebBrowser1_NewWindow2));
  WebBrowser1.FileDownload.connect(sigc::mem_fun(*this, &form1::WebBrowser1_FileDownload));
  WebBrowser1.EnterFullscreen.connect(sigc::mem_fun(*this, &form1::WebBrowser1_EnterFullscreen));
  WebBrowser1.LeaveFullscreen.connect(sigc::mem_fun(*this, &form1::WebBrowser1_LeaveFullscreen));
  ConnectPageRequests();
}

void form1::Form_Load(const std::optional<std::string>& address) {
  if (address)
    NavigateToHandedAddress(*address);
  else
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
  if (app_.StartupPage().empty()) {
    WebBrowser1.Navigate("about:blank");
    return;
  }
  // The box is read again: the settings window may have been loaded by the first read.
  OpenAddress(app_.StartupPage());
}

void form1::NavigateToHandedAddress(const std::string& address) {
  // The start-up page is read all the same, which loads the settings window, hidden; the
  // address then goes to the engine as if typed into the address box.
  app_.StartupPage();
  OpenAddress(address);
}

void form1::Form_Unload() {
  EndPageQuestions();
  if (app_.SettingsLoaded()) app_.UnloadSettings();
  if (app_.FavoritesLoaded()) app_.UnloadFavorites();
}

// The page may ask to stay first; WindowClosing unloads the window once it may go.
bool form1::on_delete_event(GdkEventAny*) {
  WebBrowser1.TryClose();
  return true;
}

void form1::cmdgo_Click() {
  address_held_ = false;  // sent: the page's address takes the box again
  AddressSuggestions.Close();
  WebBrowser1.Navigate(Combo1.get_text());
}

void form1::OpenAddress(const std::string& text) {
  // A cut address would load another page than the one asked for.
  if (!AddressFits(text)) return;
  SetAddress(text);
  cmdgo_Click();
}

void form1::SetDefaultCommand(DefaultCommand command) {
  default_ = command;
}

void form1::ActivateDefault() {
  if (default_ == DefaultCommand::Go) cmdgo.clicked();
  if (default_ == DefaultCommand::Search) cmdsearch.clicked();
}

}  // namespace nimbrel
