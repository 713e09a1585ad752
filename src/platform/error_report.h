// The top-level error report: a failure that no handler caught.
#pragma once

#include <functional>
#include <string>

namespace nimbrel {

class MessageBox;

// From now on, a failure that reaches a signal boundary is shown in a message box titled
// "Nimbrel", and then `end` ends the application.
void InstallErrorReport(MessageBox& messages, std::function<void()> end);

}  // namespace nimbrel
