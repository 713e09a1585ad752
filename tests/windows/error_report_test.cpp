// A failure that no handler catches is shown, and then the application ends.
#include "platform/error_report.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "platform/failure.h"
#include "support/scripted_message_box.h"

namespace nimbrel::test {
namespace {

TEST(ErrorReport, ShowsTheFailureAndEndsTheApplication) {
  ScriptedMessageBox messages;
  int ended = 0;
  InstallErrorReport(messages, [&] { ++ended; });
  Gtk::Button button;
  button.signal_clicked().connect([] { throw Failure("the disk is on fire"); });
  button.clicked();
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_NE(messages.shown()[0].text.find("the disk is on fire"), std::string::npos);
  EXPECT_EQ(messages.shown()[0].title, "Nimbrel");
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace nimbrel::test
