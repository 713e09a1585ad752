#include "support/fake_engine.h"

#include <glibmm/main.h>

#include <algorithm>

#include "platform/failure.h"

namespace nimbrel::test {

void FakeEngine::Record(const std::string& call) {
  const std::string name = call.substr(0, call.find(':'));
  if (std::find(failing.begin(), failing.end(), name) != failing.end())
    throw Failure(name + " failed");
  calls.push_back(call);
}

void FakeEngine::Navigate(const std::string& url) {
  Record("Navigate:" + url);
}
void FakeEngine::GoBack() {
  Record("GoBack");
}
void FakeEngine::GoForward() {
  Record("GoForward");
}
void FakeEngine::Stop() {
  Record("Stop");
}
void FakeEngine::Refresh() {
  Record("Refresh");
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
void FakeEngine::TryClose() {
  Record("TryClose");
  if (!page_stays) WindowClosing.emit(false);
}

void FakeEngine::Load(const std::string& url, const std::string& name) {
  DownloadBegin.emit();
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

EngineFactory FakeEngines::factory() {
  return [this](BrowserEngine* related) {
    auto engine = std::make_unique<FakeEngine>(related);
    if (related != nullptr && popups_say_ready) engine->SayReadyLater();
    made.push_back(engine.get());
    return engine;
  };
}

}  // namespace nimbrel::test
