// The browser window: controls, state and one handler per control event.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>

#include "browser/engine/browser_engine.h"
#include "platform/controls.h"
#include "platform/progress_bar.h"

namespace nimbrel {

class Application;

// A 16-bit Boolean: true has all bits set.
using Boolean16 = std::int16_t;
constexpr Boolean16 kTrue = -1;
constexpr Boolean16 kFalse = 0;

// The address box's text when a window is made, and the seed of the favorites list.
inline const std::string kDefaultSiteAddress = "https://www.debian.org";
// The pages the two banners of the status strip open.
inline const std::string kPromotionalPage1 = "https://webkitgtk.org/";
inline const std::string kPromotionalPage2 = "https://www.gtk.org/";

enum class DefaultCommand { None, Go, Search };

class form1 : public Gtk::Window, public std::enable_shared_from_this<form1> {
 public:
  form1(Application& app, std::unique_ptr<BrowserEngine> engine);
  ~form1() override;

  // The start-up sequence, run once when the window is loaded, before it is shown.
  void Form_Load();
  // The close steps, run when the window is unloaded.
  void Form_Unload();

  // State.
  Boolean16 AllowPopups = kFalse;
  std::int16_t NumberOfTimesClicked = 0;
  DefaultCommand Default() const { return default_; }

  // The Go command: the address box's text, unchanged, to the engine.
  void cmdgo_Click();

  // Toolbar strip.
  Strip Picture2{"toolbar-strip"};
  Picture Image7, Image5, Image4, Image1, Image3, Image2, Image6, Image8, Image9, Image10, Image11,
      Image12, Image13, Image20, Image14;
  // Address strip.
  Strip Picture3{"address-strip"};
  Gtk::Label Label1{"Address:"};
  Gtk::Entry Combo1;
  ClickArea Image15;
  FramedLabel Label2{"Go!", "Go"};
  Gtk::ComboBoxText cmbsearch{true};
  ClickArea Image16;
  FramedLabel Label3{"Search!", "Search"};
  Gtk::ComboBoxText Combo2{true};
  Gtk::Label Label5;
  ClickArea Image17;
  FramedLabel Label4{"Clear", "Clear all Favorites"};
  // Status strip.
  Strip Picture1{"status-strip"};
  Picture Image18, Image19;
  Gtk::Label lblStatus;
  // Hidden controls on the window itself.
  Gtk::CheckButton popups{"Check1"};
  Gtk::Button cmdgo{"Go!"};
  Gtk::Button cmdsearch{"Search"};

  BrowserEngine& WebBrowser1;
  ProgressBar ProgressBar1;  // in the toolbar strip, after it is built

  // Address bar and toolbar.
  void Combo1_KeyPress(int& KeyAscii);
  void Label2_Click();
  void Image15_Click();
  void Image2_Click();
  void Image5_Click();
  void Image4_Click();
  void Image3_Click();
  void Image1_Click();
  void Image9_Click();
  void Image11_Click();
  void Image12_Click();
  void Image13_Click();
  void Image14_Click();
  void Image18_Click();
  void Image19_Click();
  void Image6_Click();
  void Image20_Click();

  // Web search.
  void cmdsearch_Click();
  void Label3_Click();
  void Image16_Click();
  void cmbsearch_KeyDown(int KeyCode, int Shift);
  void cmbsearch_KeyPress(int& KeyAscii);

  // Page-load feedback.
  void WebBrowser1_StatusTextChange(const std::string& Text);
  void WebBrowser1_ProgressChange(std::int32_t Progress, std::int32_t ProgressMax);
  void WebBrowser1_DownloadBegin();
  void WebBrowser1_NavigateComplete2();

  // Pop-ups and new windows.
  void Image10_Click();
  void WebBrowser1_NewWindow2(EngineObject& ppDisp, bool& Cancel);
  void Image7_Click();

  // What a page asks of its window: closing, permissions, links for a new window, leaving.
  void WebBrowser1_WindowClosing(bool ByScript);
  void WebBrowser1_PermissionRequest(const std::string& Site, Permission What, bool& Allow);
  void WebBrowser1_NewWindowForLink(const std::string& Address);
  void WebBrowser1_LeavePage(bool& Leave);

  // Lists.
  void Label4_Click();
  void Image17_Click();
  void Combo2_Change();

  // The resize rule, run on every change of the window's size or state.
  void Form_Resize();

  // Window measures in twips, as the window reports them now.
  int ClientWidth() const;
  int ClientHeight() const;
  bool Minimized() const;

 protected:
  bool on_delete_event(GdkEventAny* event) override;
  bool on_configure_event(GdkEventConfigure* event) override;
  bool on_window_state_event(GdkEventWindowState* event) override;

 private:
  void BuildToolbar();
  void BuildAddressStrip();
  void BuildStatusStrip();
  void ConnectHandlers();
  void ConnectPageRequests();
  // New Window's steps; returns the window, or null when it could not be made.
  form1* OpenNewWindow();
  void Search();
  // Sets the browser area's height for the current client height; a window too short to show
  // any of it keeps the area as it was.
  void FitBrowserAreaHeight();
  void SetDefaultCommand(DefaultCommand command);
  // Presses the default command's button, for an Enter that no focused control took.
  void ActivateDefault();
  // The two lists filled when the window starts.
  void FillQuickFavorites();
  void HandOverHistory();
  // Home and the start-up sequence: the start-up page, or "about:blank" when there is none.
  void NavigateToStartupPage();

  Application& app_;
  std::unique_ptr<BrowserEngine> engine_;
  // The client area. It scrolls nothing; it only keeps the controls' sizes from setting the
  // window's minimum size.
  Gtk::ScrolledWindow frame_;
  // The addresses the address box proposes as the user types (the history file's items).
  Gtk::TreeModelColumnRecord history_columns_;
  Gtk::TreeModelColumn<Glib::ustring> history_text_;
  Glib::RefPtr<Gtk::ListStore> history_;
  Gtk::Fixed client_;
  int client_width_px_ = 0;
  int client_height_px_ = 0;
  bool minimized_ = false;
  DefaultCommand default_ = DefaultCommand::None;
};

}  // namespace nimbrel
