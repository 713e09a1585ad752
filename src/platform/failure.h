// Failures and the guard for handlers whose steps are tried in turn.
#pragma once

#include <glibmm/exception.h>
#include <glibmm/exceptionhandler.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace nimbrel {

// An operation that could not be done, with a reason a user can read.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes "nimbrel: a step failed: <what>" to standard error, once for each distinct `what` in
// the process's life: a skipped step shows no box, but it must still be found.
void TraceSkippedStep(const char* what) noexcept;

// Runs one step of a handler whose steps are each tried in turn: a failure of the step is
// swallowed without a message and the handler goes on. Returns whether the step succeeded. Our
// own Failure is expected there; anything else leaves a trace on standard error.
template <class Step>
bool Try(Step&& step) noexcept {
  try {
    step();
    return true;
  } catch (const Failure&) {
  } catch (const std::exception& error) {
    TraceSkippedStep(error.what());
  } catch (const Glib::Exception& error) {
    try {
      TraceSkippedStep(error.what().c_str());
    } catch (...) {
      TraceSkippedStep("unknown exception");
    }
  } catch (...) {
    TraceSkippedStep("unknown exception");
  }
  return false;
}

// Runs the body of a C callback. A C++ exception must never unwind into GTK, WebKit or GLib: it
// goes to the application's top-level error report instead.
template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    Glib::exception_handlers_invoke();
  }
}

}  // namespace nimbrel
