/*
 * Shows a failure that reaches a signal boundary in an error box and then ends the application;
 * the exception's text is found by rethrowing the one in flight.
 */
#include "platform/error_report.h"

#include <glibmm/error.h>
#include <glibmm/exceptionhandler.h>

#include <exception>
#include <string>

#include "platform/message_box.h"

namespace nimbrel {

namespace {

// The text the report shows for the exception being handled now.
std::string DescribeCurrentException() {
  try {
    // Rethrows the exception being handled, so this must only be called from inside a catch or
    // exception handler.
    throw;
  } catch (const Glib::Error& error) {
    return error.what();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unknown failure";
  }
}

}  // namespace

void InstallErrorReport(MessageBox& messages, std::function<void()> end) {
  // `messages` is captured by reference and must outlive every later signal.
  Glib::add_exception_handler([&messages, end = std::move(end)] {
    const std::string what = DescribeCurrentException();
    messages.Show("Nimbrel has met a failure it cannot recover from and will close.\n\n" + what,
                  Buttons::OK, Icon::Error, kAppTitle);
    end();
  });
}

}  // namespace nimbrel
