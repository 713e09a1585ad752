// A desktop for tests: records what it was asked to open or show, and fails when told to.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/failure.h"

namespace nimbrel::test {

class ScriptedDesktop : public Desktop {
 public:
  void Open(const std::string& path) override { Ask("Open " + path); }
  void ShowInFolder(const std::string& path) override { Ask("ShowInFolder " + path); }

  // Every request, in order: "Open /path" or "ShowInFolder /path".
  std::vector<std::string> calls;
  // While not empty, every request is recorded and then fails with this reason.
  std::string failure;

 private:
  void Ask(const std::string& call) {
    calls.push_back(call);
    if (!failure.empty()) throw Failure(failure);
  }
};

}  // namespace nimbrel::test
