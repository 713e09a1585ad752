// The real message box's questions: shown beside the windows, which stay usable, answered from a
// click on a button, and taken away by the one who asked.
#include "platform/message_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <chrono>
#include <memory>
#include <vector>

#include "support/input.h"
#include "support/wait.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// The message dialogs on the screen now.
std::vector<Gtk::MessageDialog*> ShownDialogs() {
  std::vector<Gtk::MessageDialog*> found;
  // Keeps each toplevel window that is a MessageDialog and visible; dialogs that still exist but
  // are hidden are left out.
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window); dialog && dialog->get_visible())
      found.push_back(dialog);
  return found;
}

class AskedBoxTest : public ::testing::Test {
 protected:
  // Runs events still queued, such as those of dialogs answered or withdrawn, before the fixture's
  // members are destroyed.
  ~AskedBoxTest() override { RunPending(); }

  // The window the user works in.
  void ShowActiveWindow() {
    // The window is shown and brought forward, and the test waits until it is active, because the
    // checks below expect the dialog to be transient for the active window.
    window.set_default_size(300, 200);
    window.show();
    window.present();
    ASSERT_TRUE(WaitUntil([&] { return window.is_active(); }, 5s));
  }
  // The one dialog shown, once it is on the screen.
  Gtk::MessageDialog* TheDialog() {
    const auto shown = ShownDialogs();
    // nullptr unless exactly one dialog is visible; waiting for it to be mapped lets clicks reach
    // a dialog that is really on the screen.
    if (shown.size() != 1) return nullptr;
    return WaitUntil([&] { return shown[0]->get_mapped(); }, 5s) ? shown[0] : nullptr;
  }

  GtkMessageBox messages;
  Gtk::Window window;
  // Every value passed to the answer callbacks, in order.
  std::vector<int> answers;
};

TEST_F(AskedBoxTest, AskReturnsAtOnceAndAClickOnAButtonAnswers) {
  ShowActiveWindow();
  // Each Gtk response maps to the code the caller gets: YES to IDYES, NO to IDNO, OK to IDOK.
  const struct {
    Buttons buttons;
    int response;
    int answer;
  } cases[] = {
      {Buttons::YesNo, Gtk::RESPONSE_YES, IDYES},
      {Buttons::YesNo, Gtk::RESPONSE_NO, IDNO},
      {Buttons::OK, Gtk::RESPONSE_OK, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answers.clear();
    // Ask returns its handle at once; the answer comes later through the callback.
    AskedBox box = messages.Ask("May it?", c.buttons, Icon::Question, "Nimbrel",
                                [&](int answer) { answers.push_back(answer); });
    Gtk::MessageDialog* dialog = TheDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(answers.empty()) << "the box waits for the user, the caller does not";
    EXPECT_FALSE(dialog->get_modal()) << "the windows stay usable";
    EXPECT_EQ(dialog->get_transient_for(), &window);
    EXPECT_EQ(dialog->get_title(), "Nimbrel");

    Gtk::Widget* button = dialog->get_widget_for_response(c.response);
    ASSERT_NE(button, nullptr);
    // The click is a real input event on the button; the answer is awaited for up to five seconds.
    Click(button->gobj());
    ASSERT_TRUE(WaitUntil([&] { return !answers.empty(); }, 5s));
    RunPending();
    EXPECT_THAT(answers, ElementsAre(c.answer));
    EXPECT_TRUE(ShownDialogs().empty());
    box.Withdraw();  // after the answer: nothing more
    // Withdraw after an answer calls back no more, so one answer stays.
    EXPECT_EQ(answers.size(), 1u);
  }
}

TEST_F(AskedBoxTest, ClosingTheBoxWithoutAButtonAnswersNoToAQuestion) {
  ShowActiveWindow();
  // Closing without a button gives IDNO for a Yes/No question but IDOK for an OK message.
  const struct {
    const char* how;
    Buttons buttons;
    bool escape;  // else the close box
    int answer;
  } cases[] = {
      {"Escape", Buttons::YesNo, true, IDNO},
      {"the close box", Buttons::YesNo, false, IDNO},
      {"the close box of a message", Buttons::OK, false, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    answers.clear();
    AskedBox box = messages.Ask("May it?", c.buttons, Icon::Question, "Nimbrel",
                                [&](int answer) { answers.push_back(answer); });
    Gtk::MessageDialog* dialog = TheDialog();
    ASSERT_NE(dialog, nullptr);
    if (c.escape)
      PressKey(GTK_WIDGET(dialog->gobj()), GDK_KEY_Escape);
    else
      PressCloseBox(GTK_WIDGET(dialog->gobj()));
    ASSERT_TRUE(WaitUntil([&] { return !answers.empty(); }, 5s));
    RunPending();
    EXPECT_THAT(answers, ElementsAre(c.answer));
    EXPECT_TRUE(ShownDialogs().empty());
  }
}

TEST_F(AskedBoxTest, AWithdrawnBoxGoesUnanswered) {
  {
    AskedBox box = messages.Ask("May it?", Buttons::YesNo, Icon::Question, "Nimbrel",
                                [&](int answer) { answers.push_back(answer); });
    ASSERT_NE(TheDialog(), nullptr);
    // No window was shown in this test, so the dialog has no parent.
    EXPECT_EQ(TheDialog()->get_transient_for(), nullptr) << "no window is active";
    // Withdraw hides the dialog and the callback never runs.
    box.Withdraw();
    RunPending();
    EXPECT_TRUE(ShownDialogs().empty());
  }
  {
    // Dropping the handle does the same.
    const AskedBox box = messages.Ask("May it?", Buttons::YesNo, Icon::Question, "Nimbrel",
                                      [&](int answer) { answers.push_back(answer); });
    ASSERT_NE(TheDialog(), nullptr);
  }
  // The handle's destructor at the closing brace withdrew the second box, so no dialog and no
  // answer remain.
  RunPending();
  EXPECT_TRUE(ShownDialogs().empty());
  EXPECT_TRUE(answers.empty());
}

// The answer may drop the handle of its own box, as a window does when it forgets the question.
TEST_F(AskedBoxTest, TheAnswerMayDropItsOwnBox) {
  ShowActiveWindow();
  std::unique_ptr<AskedBox> box;
  // The box is held through a pointer that its own callback resets, destroying the AskedBox while
  // its answer is being delivered; the answer is still recorded and the dialog still goes.
  box = std::make_unique<AskedBox>(
      messages.Ask("May it?", Buttons::YesNo, Icon::Question, "Nimbrel", [&](int answer) {
        box.reset();
        answers.push_back(answer);
      }));
  Gtk::MessageDialog* dialog = TheDialog();
  ASSERT_NE(dialog, nullptr);
  Click(dialog->get_widget_for_response(Gtk::RESPONSE_YES)->gobj());
  ASSERT_TRUE(WaitUntil([&] { return !answers.empty(); }, 5s));
  RunPending();
  EXPECT_THAT(answers, ElementsAre(IDYES));
  EXPECT_EQ(box, nullptr);
  EXPECT_TRUE(ShownDialogs().empty());
}

}  // namespace
}  // namespace nimbrel::test
