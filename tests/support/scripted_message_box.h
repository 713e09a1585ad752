// A message box for tests: records what was shown, answers the boxes that wait from a script,
// and keeps the questions asked without waiting open until the test answers them.
#pragma once

#include <deque>
#include <functional>
#include <memory>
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

  // The next box shown with Show is answered with `answer`; with nothing queued, such boxes
  // answer OK or Yes. Questions asked with Ask wait for AnswerPending.
  void Answer(int answer) { answers_.push_back(answer); }
  int Show(const std::string& text, Buttons buttons, Icon icon, const std::string& title) override;
  AskedBox Ask(const std::string& text, Buttons buttons, Icon icon, const std::string& title,
               std::function<void(int answer)> answered) override;

  // Answers the oldest open question as the user would; false when none is open.
  bool AnswerPending(int answer);
  // The questions asked with Ask that are still open (neither answered nor withdrawn), oldest
  // first.
  std::vector<Shown> open() const;
  // How many questions were taken away unanswered.
  int withdrawn() const;

  // Every box, shown or asked, in order.
  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<std::string> texts() const;

 private:
  struct Question {
    Shown shown;
    std::function<void(int)> answered;
    bool open = true;
    bool withdrawn = false;
  };

  std::deque<int> answers_;
  std::vector<Shown> shown_;
  std::vector<std::shared_ptr<Question>> asked_;
};

}  // namespace nimbrel::test
