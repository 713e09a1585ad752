#include "support/scripted_message_box.h"

namespace nimbrel::test {

int ScriptedMessageBox::Show(const std::string& text, Buttons buttons, Icon icon,
                             const std::string& title) {
  shown_.push_back({text, buttons, icon, title});
  if (answers_.empty()) return buttons == Buttons::YesNo ? IDYES : IDOK;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<std::string> ScriptedMessageBox::texts() const {
  std::vector<std::string> result;
  for (const auto& s : shown_) result.push_back(s.text);
  return result;
}

}  // namespace nimbrel::test
