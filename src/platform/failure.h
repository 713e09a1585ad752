// Failures and the guard for handlers whose steps are tried in turn.
#pragma once

#include <glibmm/exceptionhandler.h>

#include <stdexcept>
#include <string>

namespace nimbrel {

// An operation that could not be done, with a reason a user can read.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs one step of a handler whose steps are each tried in turn: a failure of the step is
// swallowed without a message and the handler goes on. Returns whether the step succeeded.
template <class Step>
bool Try(Step&& step) noexcept {
  try {
    step();
    return true;
  } catch (...) {
    return false;
  }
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
