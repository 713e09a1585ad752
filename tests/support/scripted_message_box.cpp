/*
 * Stands in for the message box in tests. Show answers at once from the answers_ queue, while Ask
 * keeps each question in asked_ until AnswerPending answers it or its handle withdraws it. Every
 * box of either kind is recorded in shown_.
 */
#include "support/scripted_message_box.h"

#include <utility>

namespace nimbrel::test {

int ScriptedMessageBox::Show(const std::string& text, Buttons buttons, Icon icon,
                             const std::string& title) {
  shown_.push_back({text, buttons, icon, title});
  // With nothing queued, a YesNo box answers IDYES and any other box answers IDOK.
  if (answers_.empty()) return buttons == Buttons::YesNo ? IDYES : IDOK;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

AskedBox ScriptedMessageBox::Ask(const std::string& text, Buttons buttons, Icon icon,
                                 const std::string& title,
                                 std::function<void(int answer)> answered) {
  shown_.push_back({text, buttons, icon, title});
  auto question = std::make_shared<Question>(Question{shown_.back(), std::move(answered)});
  asked_.push_back(question);
  // Holds only a weak pointer: withdrawing closes the question, counts it as withdrawn and drops
  // its callback. It does nothing once the question was answered or withdrawn, or once this box is
  // gone.
  return AskedBox([weak = std::weak_ptr<Question>(question)] {
    const auto asked = weak.lock();
    if (!asked || !asked->open) return;
    asked->open = false;
    asked->withdrawn = true;
    asked->answered = nullptr;
  });
}

bool ScriptedMessageBox::AnswerPending(int answer) {
  // asked_ is in order of asking, so with two open questions the first asked is answered.
  for (const auto& question : asked_) {
    if (!question->open) continue;
    question->open = false;
    // Taken out first: the answer may drop the handle.
    if (auto answered = std::exchange(question->answered, nullptr)) answered(answer);
    return true;
  }
  return false;
}

std::vector<ScriptedMessageBox::Shown> ScriptedMessageBox::open() const {
  std::vector<Shown> result;
  for (const auto& question : asked_)
    if (question->open) result.push_back(question->shown);
  return result;
}

int ScriptedMessageBox::withdrawn() const {
  int count = 0;
  for (const auto& question : asked_) count += question->withdrawn ? 1 : 0;
  return count;
}

std::vector<std::string> ScriptedMessageBox::texts() const {
  std::vector<std::string> result;
  for (const auto& s : shown_) result.push_back(s.text);
  return result;
}

}  // namespace nimbrel::test
