// The Downloads window: how it opens, its rows as the news comes, its buttons and what they ask
// of the engine and the desktop, and its life beside the browser windows.
#include <array>
#include <optional>
#include <ostream>

#include "browser/engine/rules/download_list.h"
#include "downloads/frmDownloads.h"
#include "platform/controls.h"
#include "support/browser_fixture.h"

namespace nimbrel {
// How a failing expectation shows a row.
void PrintTo(const frmDownloads::Row& row, std::ostream* out) {
  *out << "{\"" << row.name << "\", \"" << row.progress << "\"}";
}
}  // namespace nimbrel

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Row = frmDownloads::Row;
using State = DownloadState;

constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;
const std::string kFolder = "/home/me/Downloads";

DownloadNews News(State state, int id, const std::string& name, std::int64_t received = 0,
                  std::int64_t total = -1, const std::string& reason = "") {
  DownloadNews news;
  news.state = state;
  news.id = id;
  news.name = name;
  news.folder = kFolder;
  news.received = received;
  news.total = total;
  news.reason = reason;
  return news;
}

class DownloadsWindowTest : public BrowserTest {
 protected:
  // A list counts presses on one place within the double-click time as one double-click, timed
  // by the clock; the test's clicks come faster than a person's, each meant as a click of its
  // own.
  DownloadsWindowTest() {
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_ms_, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
  }
  ~DownloadsWindowTest() override {
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", double_click_ms_, nullptr);
  }
  // The news as the main window's engine raises it.
  void Tell(const DownloadNews& news) {
    EngineOf(*main).FileDownload.emit(news);
    RunPending();
  }
  // Ctrl+Shift+Y typed into a browser window.
  void PressShowDownloads(form1& window) {
    test::PressKey(GTK_WIDGET(window.gobj()), GDK_KEY_Y, kCtrl | kShift);
    RunPending();
  }
  // Opens the window with the keys from the main window and waits until it is on the screen.
  frmDownloads& Open() {
    WaitShown(*main);
    PressShowDownloads(*main);
    EXPECT_TRUE(app->DownloadsWindowLoaded());
    frmDownloads& window = app->downloads_window();
    WaitShown(window);
    return window;
  }
  // Clicks a row of the list, as a person selects it.
  void ClickRow(frmDownloads& window, int row) {
    Gtk::TreeModel::Path path;
    path.push_back(row);
    Gdk::Rectangle area;
    window.lstDownloads.get_background_area(path, *window.lstDownloads.get_column(0), area);
    GdkWindow* rows = window.lstDownloads.get_bin_window()->gobj();
    const double x = area.get_x() + 10;
    const double y = area.get_y() + area.get_height() / 2.0;
    SendMouse(rows, GDK_BUTTON_PRESS, x, y);
    SendMouse(rows, GDK_BUTTON_RELEASE, x, y);
    RunPending();
  }
  // Which of Cancel, Open and Show in Folder can be clicked now.
  static std::array<bool, 3> Sensitive(frmDownloads& window) {
    return {window.cmdCancel.is_sensitive(), window.cmdOpen.is_sensitive(),
            window.cmdShowInFolder.is_sensitive()};
  }

 private:
  gint double_click_ms_ = 400;
};

TEST_F(DownloadsWindowTest, LooksAsDesigned) {
  Start();
  frmDownloads& window = Open();
  EXPECT_EQ(window.get_title(), "Downloads");
  EXPECT_FALSE(window.get_resizable());
  EXPECT_EQ(window.get_type_hint(), Gdk::WINDOW_TYPE_HINT_DIALOG);
  EXPECT_FALSE(window.get_icon_list().empty());
  EXPECT_EQ(ClientWidthOf(window), 7200);
  EXPECT_EQ(ClientHeightOf(window), 3390);
  EXPECT_EQ(window.cmdCancel.get_label(), "Cancel");
  EXPECT_EQ(window.cmdOpen.get_label(), "Open");
  EXPECT_EQ(window.cmdShowInFolder.get_label(), "Show in Folder");
  EXPECT_EQ(window.cmdClose.get_label(), "Close");
  struct Expect {
    const char* name;
    Gtk::Widget& widget;
    Rect place;
  };
  for (const auto& e :
       {Expect{"lstDownloads", *window.lstDownloads.get_parent(), {120, 120, 6960, 2775}},
        Expect{"cmdCancel", window.cmdCancel, {120, 3015, 1215, 255}},
        Expect{"cmdOpen", window.cmdOpen, {1440, 3015, 1215, 255}},
        Expect{"cmdShowInFolder", window.cmdShowInFolder, {2760, 3015, 1695, 255}},
        Expect{"cmdClose", window.cmdClose, {5865, 3015, 1215, 255}}}) {
    SCOPED_TRACE(e.name);
    const Rect got = PlaceOf(e.widget);
    EXPECT_NEAR(got.left, e.place.left, 15);
    EXPECT_NEAR(got.top, e.place.top, 15);
    EXPECT_NEAR(got.width, e.place.width, 15);
    EXPECT_NEAR(got.height, e.place.height, 15);
    // Nothing in the control asks for more than its designed size.
    EXPECT_NEAR(e.widget.get_allocated_width() * 15, e.place.width, 15);
    EXPECT_NEAR(e.widget.get_allocated_height() * 15, e.place.height, 15);
  }
}

TEST_F(DownloadsWindowTest, CtrlShiftYOpensItWhereverTheFocusIs) {
  Start();
  WaitShown(*main);
  // The fake page takes the focus as a real one does (a label does once it is selectable).
  Gtk::Widget& page = main->WebBrowser1.widget();
  ASSERT_NE(dynamic_cast<Gtk::Label*>(&page), nullptr);
  static_cast<Gtk::Label&>(page).set_selectable(true);
  struct Case {
    const char* name;
    Gtk::Widget* focus;  // none: no control has it
  };
  for (const Case& c :
       {Case{"address box", &main->Combo1}, Case{"search box", main->cmbsearch.get_entry()},
        Case{"page", &page}, Case{"nothing", nullptr}}) {
    SCOPED_TRACE(c.name);
    main->present();
    if (c.focus != nullptr)
      c.focus->grab_focus();
    else
      main->unset_focus();
    RunPending();
    ASSERT_EQ(main->get_focus(), c.focus);
    const std::string typed = main->Combo1.get_text();
    PressShowDownloads(*main);
    ASSERT_TRUE(app->DownloadsWindowLoaded());
    frmDownloads& window = app->downloads_window();
    WaitShown(window);
    EXPECT_TRUE(window.get_visible());
    EXPECT_EQ(main->Combo1.get_text(), typed) << "the key typed nothing";
    Close(window);
    EXPECT_FALSE(app->DownloadsWindowLoaded());
  }
  // Without Shift the key is not ours.
  test::PressKey(GTK_WIDGET(main->gobj()), GDK_KEY_y, kCtrl);
  RunPending();
  EXPECT_FALSE(app->DownloadsWindowLoaded());
  EXPECT_FALSE(ended);
}

TEST_F(DownloadsWindowTest, StatusLabelClickOpensItOnlyWhileADownloadRuns) {
  Start();
  WaitShown(*main);
  struct Step {
    const char* name;
    std::optional<DownloadNews> news;
    bool opens;
  };
  const Step steps[] = {
      {"no download yet", std::nullopt, false},
      {"one asked for", News(State::Requested, 1, "a.zip"), true},
      {"it failed", News(State::Failed, 1, "a.zip", 0, -1, "refused"), false},
      {"another runs", News(State::Receiving, 2, "b.zip", 10, 100), true},
      {"it is complete", News(State::Complete, 2, "b.zip", 100, 100), false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.news) Tell(*step.news);
    const std::string status = main->lblStatus.get_text();
    Click(main->lblStatus);
    EXPECT_EQ(app->DownloadsWindowLoaded(), step.opens);
    EXPECT_EQ(main->lblStatus.get_text(), status);
    EXPECT_THAT(messages.shown(), IsEmpty());
    if (app->DownloadsWindowLoaded()) {
      WaitShown(app->downloads_window());
      Close(app->downloads_window());
    }
  }
}

TEST_F(DownloadsWindowTest, RowsAreNewestFirstAndFollowTheNews) {
  Start();
  const DownloadNews report = News(State::Receiving, 1, "report.pdf", 420, 1000);
  const DownloadNews stream = News(State::Receiving, 2, "stream.bin", 123456, -1);
  Tell(report);
  Tell(stream);
  Tell(News(State::Failed, 3, "gone.iso", 10, 100, "the server went away"));
  frmDownloads& window = Open();
  EXPECT_THAT(window.Rows(), ElementsAre(Row{"gone.iso", "Failed: the server went away"},
                                         Row{"stream.bin", ProgressText(stream)},
                                         Row{"report.pdf", ProgressText(report)}));
  EXPECT_EQ(window.SelectedId(), 3) << "the newest is selected";

  // The user picks one; news of every kind changes the rows but not the choice.
  ClickRow(window, 2);
  ASSERT_EQ(window.SelectedId(), 1);
  const DownloadNews further = News(State::Receiving, 1, "report.pdf", 900, 1000);
  Tell(further);
  Tell(News(State::Cancelled, 2, "stream.bin", 123456, -1));
  const DownloadNews fresh = News(State::Requested, 4, "new.tar");
  Tell(fresh);
  EXPECT_THAT(window.Rows(), ElementsAre(Row{"new.tar", ProgressText(fresh)},
                                         Row{"gone.iso", "Failed: the server went away"},
                                         Row{"stream.bin", "Cancelled"},
                                         Row{"report.pdf", ProgressText(further)}));
  EXPECT_EQ(window.SelectedId(), 1);
  EXPECT_NE(ProgressText(further), ProgressText(report));

  // A name that is not UTF-8 shows, its stray byte replaced.
  Tell(News(State::Receiving, 5, "caf\xE9.txt", 1, 10));
  EXPECT_EQ(window.Rows().front().name, "caf\xEF\xBF\xBD.txt");
}

TEST_F(DownloadsWindowTest, ANewDownloadIsSelectedWhenNothingIs) {
  Start();
  frmDownloads& window = Open();
  EXPECT_THAT(window.Rows(), IsEmpty());
  EXPECT_EQ(window.SelectedId(), -1);
  EXPECT_EQ(Sensitive(window), (std::array<bool, 3>{false, false, false}));
  EXPECT_TRUE(window.cmdClose.is_sensitive());

  Tell(News(State::Receiving, 7, "first.bin", 1, 10));
  EXPECT_EQ(window.SelectedId(), 7);
  EXPECT_EQ(Sensitive(window), (std::array<bool, 3>{true, false, false}));
  Tell(News(State::Receiving, 8, "second.bin", 1, 10));
  EXPECT_EQ(window.SelectedId(), 7) << "the user's row stays selected";
}

TEST_F(DownloadsWindowTest, ButtonsFitTheSelectedDownloadsState) {
  Start();
  frmDownloads& window = Open();
  struct Case {
    DownloadNews news;
    std::array<bool, 3> cancel_open_show;
  };
  const Case cases[] = {
      {News(State::Requested, 1, "asked.bin"), {true, false, false}},
      {News(State::Receiving, 2, "coming.bin", 5, 10), {true, false, false}},
      {News(State::Complete, 3, "here.bin", 10, 10), {false, true, true}},
      {News(State::Failed, 4, "broken.bin", 5, 10, "cut off"), {false, false, false}},
      {News(State::Cancelled, 5, "dropped.bin", 5, 10), {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.news.name);
    Tell(c.news);
    ClickRow(window, 0);
    ASSERT_EQ(window.SelectedId(), c.news.id);
    EXPECT_EQ(Sensitive(window), c.cancel_open_show);
    EXPECT_TRUE(window.cmdClose.is_sensitive());
  }
  // The buttons follow the selected download as it ends.
  ClickRow(window, 3);
  ASSERT_EQ(window.SelectedId(), 2);
  Tell(News(State::Complete, 2, "coming.bin", 10, 10));
  EXPECT_EQ(Sensitive(window), (std::array<bool, 3>{false, true, true}));
}

TEST_F(DownloadsWindowTest, CancelAsksTheEngineToCancelTheSelectedDownload) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  RunPending();
  Tell(News(State::Receiving, 5, "five.iso", 10, 100));
  // A download of the other window's page is the session's too.
  EngineOf(second).FileDownload.emit(News(State::Receiving, 6, "six.iso", 20, 100));
  RunPending();
  frmDownloads& window = Open();
  ClickRow(window, 1);
  ASSERT_EQ(window.SelectedId(), 5);

  EngineOf(*main).calls.clear();
  Click(window.cmdCancel);
  EXPECT_THAT(EngineOf(*main).calls, ElementsAre("CancelDownload 5"));
  EXPECT_THAT(EngineOf(second).calls,
              ::testing::Not(::testing::Contains(::testing::StartsWith("CancelDownload"))));

  // The engine's news of the end brings the row and the button up to date.
  Tell(News(State::Cancelled, 5, "five.iso", 10, 100));
  EXPECT_EQ(window.Rows()[1], (Row{"five.iso", "Cancelled"}));
  EXPECT_EQ(window.SelectedId(), 5);
  EXPECT_FALSE(window.cmdCancel.is_sensitive());
  EXPECT_EQ(main->lblStatus.get_text(), "Download cancelled: five.iso");

  ClickRow(window, 0);
  Click(window.cmdCancel);
  EXPECT_THAT(EngineOf(*main).calls, ElementsAre("CancelDownload 5", "CancelDownload 6"));
  EXPECT_THAT(messages.shown(), IsEmpty());

  // Private windows keep their downloads apart: the first of them is asked as well, once.
  app->OpenBrowserWindow(std::nullopt, /*private_window=*/true);
  app->OpenBrowserWindow(std::nullopt, /*private_window=*/true);
  RunPending();
  const auto windows = app->BrowserWindows();
  ASSERT_EQ(windows.size(), 4u);
  EngineOf(*main).calls.clear();
  Click(window.cmdCancel);
  EXPECT_THAT(EngineOf(*main).calls, ElementsAre("CancelDownload 6"));
  EXPECT_THAT(EngineOf(*windows[2]).calls, ::testing::Contains("CancelDownload 6"));
  EXPECT_THAT(EngineOf(*windows[3]).calls,
              ::testing::Not(::testing::Contains(::testing::StartsWith("CancelDownload"))));
}

TEST_F(DownloadsWindowTest, OpenAndShowInFolderAskTheDesktopForTheFile) {
  Start();
  Tell(News(State::Receiving, 1, "report.pdf", 0, 1000));
  Tell(News(State::Complete, 1, "report (1).pdf", 1000, 1000));
  frmDownloads& window = Open();
  const std::string file = kFolder + "/report (1).pdf";
  struct Case {
    const char* name;
    Gtk::Button& button;
    std::string call;
  };
  for (const Case& c : {Case{"Open", window.cmdOpen, "Open " + file},
                        Case{"Show in Folder", window.cmdShowInFolder, "ShowInFolder " + file}}) {
    SCOPED_TRACE(c.name);
    desktop.calls.clear();
    Click(c.button);
    EXPECT_THAT(desktop.calls, ElementsAre(c.call));
    EXPECT_THAT(messages.shown(), IsEmpty());
    EXPECT_TRUE(app->DownloadsWindowLoaded());
  }
}

TEST_F(DownloadsWindowTest, ADesktopThatCannotSaysWhyInAMessageBox) {
  Start();
  Tell(News(State::Complete, 1, "notes.txt", 5, 5));
  frmDownloads& window = Open();
  const std::string reason =
      "Cannot open \"/home/me/Downloads/notes.txt\": No application is registered";
  desktop.failure = reason;
  for (Gtk::Button* button : {&window.cmdOpen, &window.cmdShowInFolder}) {
    SCOPED_TRACE(button->get_label());
    messages = ScriptedMessageBox();
    Click(*button);
    ASSERT_EQ(messages.shown().size(), 1u);
    const auto& box = messages.shown()[0];
    EXPECT_EQ(box.text, reason);
    EXPECT_EQ(box.buttons, Buttons::OK);
    EXPECT_EQ(box.icon, Icon::Error);
    EXPECT_EQ(box.title, "Nimbrel");
    EXPECT_TRUE(app->DownloadsWindowLoaded());
    EXPECT_EQ(window.SelectedId(), 1);
  }
  EXPECT_EQ(desktop.calls.size(), 2u);
  EXPECT_FALSE(ended);
}

TEST_F(DownloadsWindowTest, OnePerApplicationUntilItIsClosed) {
  Start();
  const DownloadNews running = News(State::Receiving, 1, "a.bin", 1, 10);
  Tell(running);
  frmDownloads* first = &Open();
  form1& second = app->NewBrowserWindow();
  second.show();
  WaitShown(second);
  PressShowDownloads(second);
  ASSERT_TRUE(app->DownloadsWindowLoaded());
  EXPECT_EQ(&app->downloads_window(), first);
  int shown = 0;
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (dynamic_cast<frmDownloads*>(window) != nullptr && window->get_visible()) ++shown;
  EXPECT_EQ(shown, 1);

  // Its Close button unloads it; the browser windows stay, and the next one lists it all again.
  Click(first->cmdClose);
  EXPECT_FALSE(app->DownloadsWindowLoaded());
  EXPECT_EQ(app->BrowserWindows().size(), 2u);
  PressShowDownloads(second);
  ASSERT_TRUE(app->DownloadsWindowLoaded());
  EXPECT_THAT(app->downloads_window().Rows(), ElementsAre(Row{"a.bin", ProgressText(running)}));
  EXPECT_FALSE(ended);
}

TEST_F(DownloadsWindowTest, GoesWithTheLastBrowserWindowAfterTheQuitQuestion) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  RunPending();
  Tell(News(State::Receiving, 1, "big.iso", 1, 10));
  frmDownloads& window = Open();

  Close(second);
  EXPECT_TRUE(app->DownloadsWindowLoaded()) << "a browser window remains";
  EXPECT_TRUE(window.get_visible());

  // The question for the running download comes first; No keeps everything.
  EngineOf(*main).downloads_running = 1;
  messages.Answer(IDNO);
  Close(*main);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"A download is still running. Quit anyway?"});
  EXPECT_TRUE(app->DownloadsWindowLoaded());
  EXPECT_EQ(app->BrowserWindows().size(), 1u);

  // Yes: the last browser window goes, the Downloads window with it, and the application ends.
  messages.Answer(IDYES);
  const auto closed = app->Keep(*main);
  Close(*main);
  EXPECT_TRUE(app->BrowserWindows().empty());
  EXPECT_FALSE(app->DownloadsWindowLoaded());
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
}

}  // namespace
}  // namespace nimbrel::test
