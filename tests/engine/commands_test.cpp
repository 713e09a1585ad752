// ExecWB's commands that are not about the clipboard, and the engine's shared profile.
#include <glib/gstdio.h>

#include "engine_fixture.h"
#include "platform/failure.h"

namespace nimbrel::test {
namespace {

using CommandsTest = EngineTest;

// Copies the chooser's current file name into a string, empty when it has none, and frees the GLib
// copy so each poll leaves nothing behind.
std::string ChosenFile(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  std::string chosen = name ? name : "";
  g_free(name);
  return chosen;
}

TEST_F(CommandsTest, SavePageWritesAWebArchive) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, Page("/a.html", "Saved Page", "<p>keep this text</p>"), "Saved Page"));
  TempDir out;
  // The cases run in order and depend on it: the second path puts a file under page.mht, which the
  // first case has just written as a file, so the save must report an error.
  const struct {
    std::string path;
    bool saved;
  } cases[] = {
      {out / "page.mht", true},
      {out / "page.mht" + "/inside-a-file.mht", false},  // its folder is a file
  };
  for (const auto& c : cases) {
    bool done = false;
    // Starts non-empty so that a callback that sets done without clearing the reason still counts
    // as a failed save; an empty reason is the only sign of success.
    std::string error = "not called";
    shown->webkit().SavePage(c.path, [&](const std::string& reason) {
      done = true;
      error = reason;
    });
    ASSERT_TRUE(WaitUntil([&] { return done; }, kLoadTimeout)) << c.path;
    EXPECT_EQ(error.empty(), c.saved) << c.path << ": " << error;
  }
  // Reads the archive from the first case; the failed second save must not have touched it.
  const std::string archive = out.Read("page.mht");
  EXPECT_NE(archive.find("multipart/related"), std::string::npos) << archive.substr(0, 300);
  EXPECT_NE(archive.find("keep this text"), std::string::npos);
}

TEST_F(CommandsTest, SaveAsAsksWhereWithTheTitleAsName) {
  auto shown = Show();
  ASSERT_TRUE(
      Load(*shown, Page("/a.html", "Notes/2024", "<p>saved through the dialog</p>"), "Notes/2024"));
  TempDir out;
  std::string suggested;
  GtkWindow* parent = nullptr;
  // The watch answers the save dialog as a user would: it records the suggested name and the
  // dialog's parent, then picks chosen.mht in the temporary folder and accepts.
  const WindowWatch watch([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); },
                          [&](GtkWindow* dialog) {
                            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
                            gchar* name = gtk_file_chooser_get_current_name(chooser);
                            suggested = name ? name : "";
                            g_free(name);
                            parent = gtk_window_get_transient_for(dialog);
                            gtk_file_chooser_set_current_folder(chooser, out.path().c_str());
                            gtk_file_chooser_set_current_name(chooser, "chosen.mht");
                            // The chooser takes a folder in asynchronously.
                            WaitUntil([&] { return ChosenFile(chooser) == out / "chosen.mht"; },
                                      kLoadTimeout);
                            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
                          });
  // The dialog runs inside this call, so the recorded name and parent are already set when the
  // checks below run.
  shown->engine->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_PROMPTUSER);
  // The title's slash would name a folder, so "Notes/2024" is suggested as "Notes_2024.mht": the
  // slash becomes an underscore and the extension is added.
  EXPECT_EQ(suggested, "Notes_2024.mht");
  EXPECT_EQ(parent, shown->window.gobj());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return out.Exists("chosen.mht") &&
               out.Read("chosen.mht").find("saved through the dialog") != std::string::npos;
      },
      kLoadTimeout));
}

TEST_F(CommandsTest, SaveAsTellsAFailedSaveInABox) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, Page("/a.html", "Page"), "Page"));
  // A folder the dialog accepts but where no file can be made, not even by root.
  const std::string folder = "/proc";
  const std::string path = folder + "/chosen.mht";
  const WindowWatch watch([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); },
                          [&](GtkWindow* dialog) {
                            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
                            gtk_file_chooser_set_current_folder(chooser, folder.c_str());
                            gtk_file_chooser_set_current_name(chooser, "chosen.mht");
                            WaitUntil([&] { return ChosenFile(chooser) == path; }, kLoadTimeout);
                            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
                          });
  shown->engine->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_PROMPTUSER);
  ASSERT_TRUE(WaitUntil([&] { return !messages.shown().empty(); }, kLoadTimeout));
  const auto& box = messages.shown().front();
  // rfind at position 0 checks only the prefix, since the reason after the colon comes from the
  // system and varies.
  EXPECT_EQ(box.text.rfind("Could not save the page as " + path + ": ", 0), 0u) << box.text;
  EXPECT_EQ(box.icon, Icon::Error);
  EXPECT_EQ(box.buttons, Buttons::OK);
  EXPECT_EQ(box.title, kAppTitle);
}

TEST_F(CommandsTest, UnknownCommandFails) {
  auto shown = Show();
  // Both 99 and 0 are command numbers that ExecWB does not handle, so each must throw rather than
  // be ignored.
  EXPECT_THROW(shown->engine->ExecWB(99, OLECMDEXECOPT_DONTPROMPTUSER), Failure);
  EXPECT_THROW(shown->engine->ExecWB(0, OLECMDEXECOPT_DONTPROMPTUSER), Failure);
}

TEST_F(CommandsTest, EnginesOfOneFactoryShareCookiesKeptOnDisk) {
  server.Route("/set", [](const HttpRequest&) {
    HttpResponse response;
    response.body = "<title>Set</title>";
    response.headers.emplace_back("Set-Cookie", "visit=yes; Max-Age=3600; Path=/");
    return response;
  });
  Page("/check", "Check");
  auto first = Show();
  // The first engine receives the cookie; the second, made afterwards from the same factory, must
  // send it on its own first request.
  ASSERT_TRUE(Load(*first, server.Url("/set"), "Set"));
  auto second = Show();
  ASSERT_TRUE(Load(*second, server.Url("/check"), "Check"));

  const auto requests = server.ReceivedRequests();
  const auto check = std::find_if(requests.begin(), requests.end(),
                                  [](const HttpRequest& r) { return r.path == "/check"; });
  ASSERT_NE(check, requests.end());
  EXPECT_EQ(check->Header("cookie"), "visit=yes");
  // The cookie store is written to the profile folder asynchronously, so its file is waited for
  // rather than checked at once.
  EXPECT_TRUE(WaitUntil([&] { return profile.Exists("data/cookies.sqlite"); }, kLoadTimeout));
}

}  // namespace
}  // namespace nimbrel::test
