// A message box for tests: records what was shown and answers from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace nimbrel::test {

class ScriptedMessageBox : public MessageBox {
 public:
  struct Shown {
    std::string text;
    Buttons buttons;
    Icon icon;
    std::string title;
  };

  // The next box is answered with `answer`; with nothing queued, boxes answer OK or Yes.
  void Answer(int answer) { answers_.push_back(answer); }
  int Show(const std::string& text, Buttons buttons, Icon icon, const std::string& title) override;

  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<std::string> texts() const;

 private:
  std::deque<int> answers_;
  std::vector<Shown> shown_;
};

}  // namespace nimbrel::test
