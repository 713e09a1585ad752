// The browser window: controls, state and one handler per control event.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/engine/browser_engine.h"
#include "browser/suggestion_list.h"
#include "platform/controls.h"
#include "platform/message_box.h"
#include "platform/progress_bar.h"

namespace nimbrel {

class Application;
class HistoryStore;

// A 16-bit Boolean: true has all bits set.
using Boolean16 = std::int16_t;
constexpr Boolean16 kTrue = -1;
constexpr Boolean16 kFalse = 0;

// The pages the two banners of the status strip open.
inline const std::string kPromotionalPage1 = "https://webkitgtk.org/";
inline const std::string kPromotionalPage2 = "https://www.gtk.org/";

enum class DefaultCommand { None, Go, Search };

class form1 : public Gtk::Window, public std::enable_shared_from_this<form1> {
 public:
  form1(Application& app, std::unique_ptr<BrowserEngine> engine);
  ~form1() override;

  // The start-up sequence, run once when the window is loaded, before it is shown. An address
  // handed to the browser on its command line opens instead of the start-up page.
  void Form_Load(const std::optional<std::string>& address = std::nullopt);
  // The close steps, run when the window is unloaded.
  void Form_Unload();

  // State.
  Boolean16 AllowPopups = kFalse;
  std::int16_t NumberOfTimesClicked = 0;
  DefaultCommand Default() const { return default_; }

  // The Go command: the address box's text, unchanged, to the engine.
  void cmdgo_Click();
  // What another window asks of this one: puts `text` into the address box and runs Go.
  void OpenAddress(const std::string& text);
  // The address box's text as it stands, typed or visited.
  std::string Address() const { return Combo1.get_text(); }

  // The controls. Where each lies, what it shows and what a click on it runs: Controls().
  Strip Picture2{"toolbar-strip"};    // the toolbar strip
  Picture Image7;                     // New Window
  Picture Image5;                     // Back
  Picture Image4;                     // Forward
  Picture Image1;                     // Stop
  Picture Image3;                     // Refresh
  Picture Image2;                     // Home
  Picture Image6;                     // shows the favorites window
  Picture Image8;                     // Clear History
  Picture Image9;                     // Save
  Picture Image10;                    // pop-up switch
  Picture Image11;                    // Print
  Picture Image12;                    // Copy
  Picture Image13;                    // Cut
  Picture Image20;                    // shows the help window
  Picture Image14;                    // shows the settings window
  Strip Picture3{"address-strip"};    // the address strip
  Gtk::Label Label1{"Address:"};      // the address box's caption
  Gtk::Entry Combo1;                  // the address box
  // What the address box suggests as the user types; a click on one goes there.
  SuggestionList AddressSuggestions{Combo1, [this](const std::string& address) {
                                      OpenAddress(address);
                                    }};
  ClickArea Image15;                  // Go, under the "Go!" label
  FramedLabel Label2{"Go!"};          // Go
  Gtk::ComboBoxText cmbsearch{true};  // the search box and the phrases searched
  ClickArea Image16;                  // Search, under the "Search!" label
  FramedLabel Label3{"Search!"};      // Search
  Gtk::ComboBoxText Combo2{true};     // the quick favorites list (never shown)
  Gtk::Label Label5;                  // the pop-up banner
  ClickArea Image17;                  // Clear, under the "Clear" label (never shown)
  FramedLabel Label4{"Clear"};        // Clear: empties the favorites
  Strip Picture1{"status-strip"};     // the status strip
  Picture Image18;                    // first banner: opens the first promotional page
  Picture Image19;                    // second banner: opens the second promotional page
  StatusLabel lblStatus;              // the engine's status text; opens the Downloads window
  Gtk::CheckButton popups{"Check1"};  // the pop-up switch's state (never shown)
  Gtk::Button cmdgo{"Go!"};           // the Go command, the default for Enter (never shown)
  Gtk::Button cmdsearch{"Search"};    // the Search command (never shown)

  BrowserEngine& WebBrowser1;  // the browser area
  ProgressBar ProgressBar1;    // in the toolbar strip, at its right end; places itself

  // The container a control lies in.
  enum class In { Window, Toolbar, AddressStrip, StatusStrip };
  // One control of the window as designed. A picture's artwork is named without folder and
  // ending; the help window shows the same pictures with the same tooltips.
  struct DesignRow {
    Gtk::Widget& (*control)(form1&);
    In strip;
    Rect place;  // twips, in the strip
    const char* artwork;
    const char* tooltip;
    Picture::Drawn drawn;
    bool shown;              // at creation
    void (form1::*click)();  // what a click runs; none: a click does nothing
  };
  // Every control, in the order they are placed (later ones lie on top).
  static const std::vector<DesignRow>& Controls();
  // The row of a control given as Member<&form1::ImageN>.
  static const DesignRow& RowOf(Gtk::Widget& (*control)(form1&));
  template <auto member>
  static Gtk::Widget& Member(form1& window) {
    return window.*member;
  }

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
  void Image8_Click();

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
  void WebBrowser1_TitleChange();
  // The address of the link under the pointer, shown without being announced.
  void WebBrowser1_PointerOverLink(const std::string& Address);

  // File downloads started by the page: their progress and outcome in the status strip. A click
  // on the status label while one runs shows the Downloads window.
  void WebBrowser1_FileDownload(const DownloadNews& news);
  void lblStatus_Click();

  // Pop-ups and new windows.
  void Image10_Click();
  void WebBrowser1_NewWindow2(EngineObject& ppDisp, bool& Cancel);
  void Image7_Click();

  // What a page asks of its window: closing, permissions, links for a new window, leaving.
  void WebBrowser1_WindowClosing(bool ByScript);
  void WebBrowser1_PermissionRequest(const std::string& Site, Permission What,
                                     const std::shared_ptr<PageQuestion>& Question);
  void WebBrowser1_NewWindowForLink(const std::string& Address);
  void WebBrowser1_LeavePage(const std::shared_ptr<PageQuestion>& Question);

  // Lists.
  void Label4_Click();
  void Image17_Click();
  void Combo2_Change();

  // The resize rule, run on every change of the window's size or state.
  void Form_Resize();

  // Fullscreen (form1_fullscreen.cpp): the page alone on the whole screen, the strips hidden,
  // while the page asks for it or after F11, until the page leaves it, F11 or Escape. The resize
  // rule and the browser area's height steps of page loads pause meanwhile.
  void WebBrowser1_EnterFullscreen();
  void WebBrowser1_LeaveFullscreen();
  void ToggleFullscreen();
  // Leaves fullscreen; false when the window is not in it.
  bool LeaveFullscreen();
  bool Fullscreen() const { return fullscreen_.has_value(); }

  // Window measures in twips, as the window reports them now.
  int ClientWidth() const;
  int ClientHeight() const;
  bool Minimized() const;

 protected:
  bool on_delete_event(GdkEventAny* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_window_state_event(GdkEventWindowState* event) override;

 private:
  // Builds, places and connects every control from Controls().
  void BuildControls();
  // The controls Tab stops at, in order, each showing the focus when it has it.
  void SetTabStops();
  // What the rows do not hold: styles, texts and the boxes' own sizes.
  void StyleControls();
  void ConnectHandlers();
  Gtk::Fixed& Container(In strip);
  void ConnectPageRequests();
  // Asks the user the page's Question in a box beside the window, which stays usable meanwhile;
  // `answered` sees the user's answer before the page does.
  void AskForPage(const std::shared_ptr<PageQuestion>& Question, const std::string& text,
                  std::function<void(bool yes)> answered = nullptr);
  // The window closes: the page's open questions are answered No and their boxes go.
  void EndPageQuestions();
  // New Window's steps; returns the window, or null when it could not be made.
  form1* OpenNewWindow();
  // A window made for a page's pop-up shows once its engine says the page is ready, or after a
  // while without that word.
  void ShowWhenReady();
  void ShowWhenIdle();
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
  // The start-up sequence's navigation to an address handed to the browser.
  void NavigateToHandedAddress(const std::string& address);
  // Whether the window may close: closing the last browser window while downloads run asks
  // first, and a Yes cancels them.
  bool MayCloseWithDownloads();
  // The caption: "Nimbrel - " and the page's title.
  void ShowTitle();

  // Links, addresses and text dropped on the address box go where they lead
  // (form1_drops.cpp).
  void ConnectDrops();
  void Combo1_Drop(const std::string& address);

  // The keys every browser has, the page's own keys, the mouse over the page, and what the
  // user types into the address box (form1_keys.cpp).
  void ConnectKeyboard();
  bool OnKeyPress(GdkEventKey* key);
  // Which browser keys a key press may run: all of them, those that always run before the page
  // sees the key, or those a page may want, once the page has not used the key.
  enum class BrowserKeys { All, Always, PageFirst };
  // Runs the command of the browser key `key`, if it is one of `which`; whether it did.
  bool RunBrowserKey(const GdkEventKey* key, BrowserKeys which);
  bool PageHasFocus();
  // Sends a key to `from` and on up the widgets holding it, up to the page's own, until one
  // takes it; whether one did.
  bool SendUpToPage(GtkWidget* from, GdkEventKey* key);
  // The keys of a prompt the engine shows inside the page, as a window holding nothing but the
  // page would take them.
  bool PromptKey(GdkEventKey* key, GtkWidget* prompt);
  // Whether a key or a button of the user, pressed in this window, is being handled now.
  bool UserIsActing();
  // Whether one of the window's own text boxes (not the page's) has the focus.
  bool InABox();
  bool OnPageButton(GdkEventButton* button);
  bool OnPageScroll(GdkEventScroll* scroll);
  void FocusAddress();
  void FocusSearch();
  // Escape for the first of its owners that takes it; false when none does.
  bool EscapeKey();
  bool EscapeSuggestions();  // closes an open suggestion list, keeping what was typed
  bool EscapeAddressBox();   // puts the page's address back, selected
  bool EscapeLoad();         // Stop while a page loads
  // Adds the page shown to the favorites, saved at once.
  void AddToFavorites();
  // Puts an address into the address box for the user.
  void SetAddress(const std::string& address);
  // Whether `address` fits into the address box; when not, the status says it is too long.
  bool AddressFits(const std::string& address);
  // Refuses whatever the user types, pastes or drops into the address box that it cannot hold
  // whole: the box would cut it without a word.
  void GuardAddressBox();
  // The history, the address box's suggestions and the sites' zoom (form1_history.cpp).
  void ConnectHistory();
  void SuggestAddresses();
  std::vector<Suggestion> SuggestionsFor(const std::string& typed);
  void ChooseSuggestion(int step);
  void RecordVisit();
  void RecordTitle();
  // The history the page shown at `address` goes into; null when none is kept, for our own
  // pages, in a private window and for about: and data: addresses.
  HistoryStore* HistoryFor(const std::string& address);
  // The zoom kept for the page's site, or 100 %.
  void ApplySiteZoom();
  // Zooms the page, and keeps the zoom for its site (100 % keeps none).
  void ZoomTo(double factor);
  // Names and roles for assistive technologies (form1_access.cpp).
  void DescribeControls();

  Application& app_;
  std::unique_ptr<BrowserEngine> engine_;
  // What the address box suggests besides the history: the history file's items, and the
  // favorites, read when the box takes the focus.
  std::vector<std::string> history_items_;
  std::optional<std::vector<std::string>> favorite_items_;
  std::string typed_;      // what the user typed before choosing a suggestion
  bool choosing_ = false;  // a chosen suggestion is put into the address box
  std::string zoom_site_;  // the site whose zoom the page has
  // The client area: it only clips the controls, whose sizes never set the window's minimum.
  ClipArea client_;
  int client_width_px_ = 0;
  int client_height_px_ = 0;
  bool minimized_ = false;
  // The client area was allocated; its size is taken, and the controls laid out, when idle.
  sigc::connection client_allocated_;
  void FitToClientArea();
  // While in fullscreen: whether the page asked for it, and which strips were shown before.
  struct FullscreenState {
    bool page = false;
    std::vector<bool> strips_shown;
  };
  std::optional<FullscreenState> fullscreen_;
  // Hides the strips and gives the page the whole window; `page`: at the page's request.
  void ShowFullscreen(bool page);
  // The page area over the whole client area.
  void FitPageToWindow();
  // The strips and the layout as they were; the page is told to leave its fullscreen.
  void RestoreFromFullscreen();
  // A pop-up's window not shown yet: the engine's word that its page is ready, and the deadline.
  sigc::connection page_ready_;
  sigc::connection show_anyway_;
  DefaultCommand default_ = DefaultCommand::None;
  std::set<int> downloads_;  // the file downloads of this window's pages still running
  // The address box is the user's: they took it (a click, a key in it, Tab, Ctrl+L …) and have
  // neither sent it nor left it. Page addresses change neither its text, its selection nor its
  // cursor; leaving it unsent shows the page's address again.
  bool address_held_ = false;
  sigc::connection focus_moved_;
  // The state of each running download last announced in the status label.
  std::map<int, DownloadState> downloads_told_;
  bool setting_address_ = false;  // the window, not the user, changes the address box
  // What the change of the address box under way took out (a selection the user types or
  // pastes over), with its place: put back when the rest of the change is refused.
  std::optional<std::pair<int, Glib::ustring>> taken_out_;
  // A Tab key the page was given, as WebKit hands it back when the page does not use it.
  struct SentKey {
    explicit SentKey(const GdkEventKey* key)
        : time(key->time), keyval(key->keyval), state(key->state), keycode(key->hardware_keycode) {}
    bool operator==(const GdkEventKey* key) const {
      return time == key->time && keyval == key->keyval && state == key->state &&
             keycode == key->hardware_keycode;
    }
    guint32 time;
    guint keyval;
    guint state;
    guint16 keycode;
  };
  std::optional<SentKey> page_tab_;
  bool loading_ = false;    // between a download's start and its completed navigation
  double scroll_zoom_ = 0;  // touchpad scrolling with Ctrl held, not yet a whole zoom step
  // The page's questions the user has not answered yet, each with its box. Kept after the
  // engine, so they go first when the window is destroyed.
  struct OpenQuestion {
    std::shared_ptr<PageQuestion> question;
    AskedBox box;
    sigc::connection withdrawn;
    ~OpenQuestion() { withdrawn.disconnect(); }
  };
  std::list<OpenQuestion> questions_;
};

}  // namespace nimbrel
