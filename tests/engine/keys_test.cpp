// Keys while the page has the focus, the find prompt, and the mouse over links.
#include <gtk/gtkunixprint.h>
#include <gtkmm/clipboard.h>

#include "browser/engine/webkit/find_prompt.h"
#include "engine_fixture.h"

namespace nimbrel::test {
namespace {

using KeysTest = EngineTest;

// Reads the default clipboard's text and waits for its owner to answer. It is polled inside
// WaitUntil because the page fills the clipboard asynchronously.
std::string ClipboardText() {
  return Gtk::Clipboard::get()->wait_for_text();
}

// Selects the contents of the element with id `id` (text, or the value of a text field).
std::string SelectScript(const std::string& id) {
  // Text fields have select(), which both focuses and selects their value. Any other element gets
  // a Range over its contents. The outer arrow function returns undefined, so RunScript gives "".
  return "(() => { const e = document.getElementById('" + id +
         "');"
         " if (e.select) { e.focus(); e.select(); return; }"
         " const r = document.createRange(); r.selectNodeContents(e);"
         " getSelection().removeAllRanges(); getSelection().addRange(r); })()";
}

TEST_F(KeysTest, EditingKeysUseTheClipboard) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown,
                   Page("/edit.html", "Edit",
                        "<p id='text'>copy me</p><input id='cut' value='cut me'>"
                        "<input id='paste'>"),
                   "Edit"));
  GtkWidget* view = GTK_WIDGET(shown->view());
  // The key presses below are sent to the view, so it must hold the focus for WebKit to act on
  // them.
  gtk_widget_grab_focus(view);
  auto clipboard = Gtk::Clipboard::get();

  // Seeding the clipboard with "before" means each wait below succeeds only once the copy has
  // replaced that text.
  clipboard->set_text("before");
  RunScript(shown->view(), SelectScript("text"));
  PressKey(view, GDK_KEY_c, GDK_CONTROL_MASK);
  EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == "copy me"; }, kLoadTimeout))
      << ClipboardText();

  RunScript(shown->view(), SelectScript("cut"));
  PressKey(view, GDK_KEY_x, GDK_CONTROL_MASK);
  EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == "cut me"; }, kLoadTimeout))
      << ClipboardText();
  // A cut must also empty the field, not just copy its value.
  EXPECT_EQ(RunScript(shown->view(), "document.getElementById('cut').value"), "");

  // The clipboard is set before the key press, so Ctrl+V can only paste this text into the
  // focused, empty field.
  clipboard->set_text("pasted text");
  RunScript(shown->view(), "document.getElementById('paste').focus()");
  PressKey(view, GDK_KEY_v, GDK_CONTROL_MASK);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return RunScript(shown->view(), "document.getElementById('paste').value") == "pasted text";
      },
      kLoadTimeout));
}

TEST_F(KeysTest, CopyAndCutCommandsUseTheClipboard) {
  auto shown = Show();
  ASSERT_TRUE(
      Load(*shown,
           Page("/edit.html", "Edit",
                "<p id='text'>copied by command</p><input id='cut' value='cut by command'>"),
           "Edit"));
  auto clipboard = Gtk::Clipboard::get();
  clipboard->set_text("before");

  RunScript(shown->view(), SelectScript("text"));
  // The same copy and cut as the keys above, driven through ExecWB on a script-made selection,
  // without giving the view the focus.
  shown->engine->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER);
  EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == "copied by command"; }, kLoadTimeout))
      << ClipboardText();

  RunScript(shown->view(), SelectScript("cut"));
  shown->engine->ExecWB(OLECMDID_CUT, OLECMDEXECOPT_DONTPROMPTUSER);
  EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == "cut by command"; }, kLoadTimeout))
      << ClipboardText();
  EXPECT_EQ(RunScript(shown->view(), "document.getElementById('cut').value"), "");
}

// Prints to a file through the print dialog, answered the way a user would.
TEST_F(KeysTest, PrintGoesThroughThePrintDialogOverTheWindow) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, Page("/a.html", "A", "<p>print me</p>"), "A"));
  TempDir out;
  // Each way must open the same print dialog. A WindowWatch answers it by choosing the "Print to
  // File" printer and a file inside `out`, so the job ends as a PDF that the test can check.
  const struct {
    std::string file;
    std::function<void()> print;
  } ways[] = {
      {"by-key.pdf", [&] { PressKey(GTK_WIDGET(shown->view()), GDK_KEY_p, GDK_CONTROL_MASK); }},
      {"by-command.pdf", [&] { shown->engine->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER); }},
  };
  for (const auto& way : ways) {
    // Set inside the watch callback. It stays null if no print dialog appeared, and the check
    // against the engine's window then fails.
    GtkWindow* parent = nullptr;
    const WindowWatch watch(
        [](GtkWindow* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); },
        [&](GtkWindow* window) {
          parent = gtk_window_get_transient_for(window);
          auto* dialog = GTK_PRINT_UNIX_DIALOG(window);
          GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
          gtk_print_settings_set_printer(settings, "Print to File");
          gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI,
                                 ("file://" + out / way.file).c_str());
          gtk_print_unix_dialog_set_settings(dialog, settings);
          g_object_unref(settings);
          // The dialog lists its printers asynchronously; it cannot print before.
          const bool listed = WaitUntil(
              [&] {
                GtkPrinter* p = gtk_print_unix_dialog_get_selected_printer(dialog);
                return p != nullptr && std::string(gtk_printer_get_name(p)) == "Print to File";
              },
              kLoadTimeout);
          // When the printer never got listed, the dialog is cancelled, so way.print() still
          // returns and the missing file fails the test.
          gtk_dialog_response(GTK_DIALOG(dialog), listed ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
        });
    gtk_widget_grab_focus(GTK_WIDGET(shown->view()));
    way.print();  // returns when the dialog is answered
    // The dialog must be transient for the window that shows this engine.
    EXPECT_EQ(parent, shown->window.gobj()) << way.file;
    // Waits for the file to exist and to start with the PDF signature, since the print job writes
    // it after the dialog closes.
    EXPECT_TRUE(
        WaitUntil([&] { return out.Exists(way.file) && out.Read(way.file).rfind("%PDF", 0) == 0; },
                  kLoadTimeout))
        << way.file;
  }
}

TEST_F(KeysTest, FindPromptCountsMatchesAndClosesWithEscape) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown,
                   Page("/fruit.html", "Fruit",
                        "<p id='p1'>apple pie</p><p id='p2'>Apple juice</p>"
                        "<p id='p3'>pineapple</p><p id='p4'>pear</p>"),
                   "Fruit"));
  WebKitEngine& engine = shown->webkit();
  // There is no prompt before the first Ctrl+F opens it.
  EXPECT_EQ(engine.find_prompt(), nullptr);
  gtk_widget_grab_focus(GTK_WIDGET(shown->view()));
  PressKey(GTK_WIDGET(shown->view()), GDK_KEY_f, GDK_CONTROL_MASK);
  FindPrompt* prompt = engine.find_prompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(prompt->IsOpen());
  EXPECT_TRUE(prompt->entry().is_focus());

  // "apple" matches p1, p2 ("Apple") and p3 ("pineapple"), so the search ignores case and matches
  // inside words. One hit reads "1 match", none reads "No matches", and empty text leaves the
  // status empty.
  const struct {
    const char* text;
    const char* status;
  } searches[] = {
      {"apple", "3 matches"},  // whatever the case, inside words too
      {"PEAR", "1 match"},
      {"plum", "No matches"},
      {"", ""},
  };
  for (const auto& search : searches) {
    prompt->entry().set_text(search.text);
    EXPECT_TRUE(WaitUntil([&] { return prompt->Status() == search.status; }, kLoadTimeout))
        << search.text << ": " << prompt->Status();
  }

  // Enter goes to the next match, Shift+Enter to the previous one, around the ends.
  prompt->entry().set_text("apple");
  ASSERT_TRUE(WaitUntil([&] { return prompt->Status() == "3 matches"; }, kLoadTimeout));
  // Gives the id of the element holding the selection's anchor, which is the highlighted match, or
  // "" when nothing is selected.
  const auto current = [&] {
    return RunScript(shown->view(),
                     "getSelection().rangeCount ? getSelection().anchorNode.parentElement.id : ''");
  };
  // Typing selects the first match without any Enter.
  EXPECT_TRUE(WaitUntil([&] { return current() == "p1"; }, kLoadTimeout)) << current();
  const struct {
    guint modifiers;
    const char* match;
  } moves[] = {{0, "p2"}, {0, "p3"}, {0, "p1"}, {GDK_SHIFT_MASK, "p3"}, {GDK_SHIFT_MASK, "p2"}};
  for (const auto& move : moves) {
    PressKey(GTK_WIDGET(prompt->entry().gobj()), GDK_KEY_Return, move.modifiers);
    EXPECT_TRUE(WaitUntil([&] { return current() == move.match; }, kLoadTimeout))
        << "wanted " << move.match << ", at " << current();
  }

  PressKey(GTK_WIDGET(prompt->entry().gobj()), GDK_KEY_Escape);
  // IsOpen turns false only once the fade ends, so it is waited for rather than checked at once.
  EXPECT_TRUE(WaitUntil([&] { return !prompt->IsOpen(); }, kLoadTimeout));  // it fades out

  // Opening again keeps the text and searches for it again.
  PressKey(GTK_WIDGET(shown->view()), GDK_KEY_f, GDK_CONTROL_MASK);
  // Checked with no wait: reopening takes effect while the key press is handled.
  EXPECT_TRUE(prompt->IsOpen());
  EXPECT_EQ(prompt->entry().get_text(), "apple");
}

TEST_F(KeysTest, LinkUnderTheMouseIsToldApartFromTheStatusText) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown,
                   Page("/links.html", "Links",
                        "<style>body { margin: 0 }</style>"
                        "<a href='/target.html' style='display: block; width: 200px; "
                        "height: 100px'>a big link</a>"),
                   "Links"));
  GtkWidget* view = GTK_WIDGET(shown->view());
  const Recorder& r = shown->recorder;

  // Because the body has no margin, (50, 50) lies inside the 200×100 link and (50, 300) lies below
  // it.
  MoveMouse(view, 50, 50);
  ASSERT_TRUE(
      WaitUntil([&] { return r.Has("Link " + server.Url("/target.html")); }, kLoadTimeout))
      << r.Dump();
  const int over = r.Find("Link " + server.Url("/target.html"));
  MoveMouse(view, 50, 300);
  ASSERT_TRUE(WaitUntil([&] { return r.Find("Link ", over + 1) >= 0; }, kLoadTimeout))
      << r.Dump();
  // Leaving the link is reported as PointerOverLink with an empty address, which the recorder logs
  // as "Link ".
  EXPECT_EQ(r.events[r.Find("Link ", over + 1)], "Link ");
  // Not news: the status text proper never was the link.
  EXPECT_EQ(r.Find("Status " + server.Url("/target.html")), -1) << r.Dump();
}

}  // namespace
}  // namespace nimbrel::test
