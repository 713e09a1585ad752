/*
 * A recording engine for tests: each call the window makes is stored as text in calls, a name
 * listed in failing throws a Failure instead, and page behaviour is played by emitting the
 * engine's signals. Navigating, going back or forward, stopping and refreshing withdraw any open
 * leave question, while TryClose, AskToLeave and its answer share closing_ to decide when
 * WindowClosing fires. Questions are held only as weak pointers, so PageGone withdraws just those
 * still alive. FakeEngines hands out factories that build engines and note each one in made.
 */
#include "support/fake_engine.h"

#include <glibmm/main.h>

#include <algorithm>
#include <utility>

#include "platform/failure.h"

namespace nimbrel::test {

// The name is the text before the first colon, so "Navigate:x" fails when failing holds
// "Navigate"; a call without a colon, like "CancelDownload 3", is matched whole. A failing call
// throws before it is recorded.
void FakeEngine::Record(const std::string& call) {
  const std::string name = call.substr(0, call.find(':'));
  if (std::find(failing.begin(), failing.end(), name) != failing.end())
    throw Failure(name + " failed");
  calls.push_back(call);
}

void FakeEngine::Navigate(const std::string& url) {
  Record("Navigate:" + url);
  WithdrawLeaveQuestion();
}
void FakeEngine::GoBack() {
  Record("GoBack");
  WithdrawLeaveQuestion();
}
void FakeEngine::GoForward() {
  Record("GoForward");
  WithdrawLeaveQuestion();
}
void FakeEngine::Stop() {
  Record("Stop");
  WithdrawLeaveQuestion();
}
void FakeEngine::Refresh() {
  Record("Refresh");
  WithdrawLeaveQuestion();
}
void FakeEngine::ExecWB(std::int32_t cmdID, std::int32_t cmdexecopt) {
  Record("ExecWB:" + std::to_string(cmdID) + "," + std::to_string(cmdexecopt));
}

void FakeEngine::CancelDownloads() {
  Record("CancelDownloads");
  downloads_running = 0;
}
void FakeEngine::CancelDownload(int id) {
  Record("CancelDownload " + std::to_string(id));
}
void FakeEngine::ExitFullscreen() {
  Record("ExitFullscreen");
  if (page_fullscreen) PageLeavesFullscreen();
}

void FakeEngine::TryClose() {
  Record("TryClose");
  // A second close while the page is asking withdraws the question and closes; a page that asks is
  // asked first; otherwise the window closes unless page_stays.
  if (closing_) {
    WithdrawLeaveQuestion();
    WindowClosing.emit(false);
  } else if (page_asks) {
    closing_ = true;
    AskToLeave();
  } else if (!page_stays) {
    WindowClosing.emit(false);
  }
}

void FakeEngine::WithdrawLeaveQuestion() {
  closing_ = false;
  if (const auto question = leave_question_.lock()) question->Withdraw();
}

std::shared_ptr<PageQuestion> FakeEngine::AskPermission(const std::string& site, Permission what) {
  // The weak alive_ guard drops an answer that comes after the engine is gone.
  auto question =
      std::make_shared<PageQuestion>([this, alive = std::weak_ptr<int>(alive_)](bool allow) {
        if (!alive.expired()) answers.push_back(allow ? "granted" : "denied");
      });
  permissions_.push_back(question);
  PermissionRequest.emit(site, what, question);
  return question;
}

std::shared_ptr<PageQuestion> FakeEngine::AskToLeave() {
  auto question =
      std::make_shared<PageQuestion>([this, alive = std::weak_ptr<int>(alive_)](bool leave) {
        if (alive.expired()) return;
        answers.push_back(leave ? "left" : "stayed");
        // exchange fires WindowClosing only when a close was pending, and clears it so it fires
        // once.
        if (leave && std::exchange(closing_, false)) WindowClosing.emit(false);
        if (!leave) closing_ = false;
      });
  leave_question_ = question;
  LeavePage.emit(question);
  return question;
}

void FakeEngine::PageGone() {
  auto asked = std::exchange(permissions_, {});
  asked.push_back(std::exchange(leave_question_, {}));
  for (const auto& weak : asked)
    if (const auto question = weak.lock()) question->Withdraw();
}

void FakeEngine::Load(const std::string& url, const std::string& name) {
  DownloadBegin.emit();
  PageGone();
  ProgressChange.emit(50, 100);
  StatusTextChange.emit("Loading " + url);
  Show(url, name);
  ProgressChange.emit(100, 100);
  StatusTextChange.emit("Done");
  NavigateComplete2.emit();
}

void FakeEngine::SayReadyLater() {
  ready_ = Glib::signal_idle().connect([this] {
    ReadyToShow.emit();
    return false;
  });
}

std::vector<std::string> FakeEngine::Navigations() const {
  std::vector<std::string> result;
  for (const auto& call : calls)
    if (call.rfind("Navigate:", 0) == 0) result.push_back(call.substr(9));
  return result;
}

namespace {
EngineFactory FactoryOf(FakeEngines& engines, bool private_engines) {
  return [&engines, private_engines](BrowserEngine* related) {
    auto engine = std::make_unique<FakeEngine>(related, private_engines);
    // Only engines made with a related engine announce ReadyToShow, and then on the next idle
    // turn.
    if (related != nullptr && engines.popups_say_ready) engine->SayReadyLater();
    engines.made.push_back(engine.get());
    return engine;
  };
}
}  // namespace

EngineFactory FakeEngines::factory() {
  return FactoryOf(*this, false);
}

EngineFactory FakeEngines::private_factory() {
  return FactoryOf(*this, true);
}

}  // namespace nimbrel::test
