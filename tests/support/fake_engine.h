// An engine for window tests: records the operations asked of it and raises notifications on
// demand.
#pragma once

#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/browser_engine.h"

namespace nimbrel::test {

class FakeEngine : public BrowserEngine {
 public:
  // A page's window shares the private state of the page that asked for it.
  explicit FakeEngine(BrowserEngine* related = nullptr, bool private_engine = false)
      : private_window(related != nullptr ? related->Private() : private_engine), related_(related) {}
  ~FakeEngine() override { ready_.disconnect(); }

  Gtk::Widget& widget() override { return view_; }
  void Navigate(const std::string& url) override;
  void GoBack() override;
  void GoForward() override;
  void Stop() override;
  void Refresh() override;
  void ExecWB(std::int32_t cmdID, std::int32_t cmdexecopt) override;
  std::string LocationURL() const override { return url_; }
  std::string LocationName() const override { return name_; }
  int DownloadsRunning() const override { return downloads_running; }
  bool Private() const override { return private_window; }
  bool ShowsOwnPage() const override { return own_page; }
  void CancelDownloads() override;
  // Recorded as "CancelDownload <id>"; the news of its end is the test's to raise.
  void CancelDownload(int id) override;
  // Raises WindowClosing at once, unless the page asks to stay or asks first (page_asks). While
  // its LeavePage question is open, closes at once and withdraws it.
  void TryClose() override;
  // Recorded; a page in fullscreen leaves it (LeaveFullscreen).
  void ExitFullscreen() override;
  // The page shows an element alone on the whole screen, or leaves that, by itself.
  void PageEntersFullscreen() {
    page_fullscreen = true;
    EnterFullscreen();
  }
  void PageLeavesFullscreen() {
    page_fullscreen = false;
    LeaveFullscreen();
  }

  // What the page now shown is: its address and name.
  void Show(const std::string& url, const std::string& name) {
    url_ = url;
    name_ = name;
  }
  // A whole navigation as a real engine reports it.
  void Load(const std::string& url, const std::string& name);
  // Raises ReadyToShow from the main loop, as a real engine does soon after it was handed over
  // for a page's pop-up.
  void SayReadyLater();
  // The page asks for a permission, or before it is left, as a real engine raises it; its
  // answer lands in `answers`. Leaving after TryClose raises WindowClosing.
  std::shared_ptr<PageQuestion> AskPermission(const std::string& site, Permission what);
  std::shared_ptr<PageQuestion> AskToLeave();
  // The page is gone (left by its own link, its process ended): its open questions are
  // withdrawn, as a real engine does.
  void PageGone();

  // A private window's engine (a test may make any engine one); the page shown is one of ours
  // (a crash, a certificate).
  bool private_window;
  bool own_page = false;
  // Every operation asked, in order, e.g. "Navigate:about:blank", "GoBack", "ExecWB:4,2".
  std::vector<std::string> calls;
  std::vector<std::string> Navigations() const;
  // Operations named here fail (throw Failure) instead of working.
  std::vector<std::string> failing;
  BrowserEngine* related() const { return related_; }
  // What DownloadsRunning answers; CancelDownloads (recorded) sets it to 0.
  int downloads_running = 0;
  // The page asks to stay when its window is closed, and the user agrees.
  bool page_stays = false;
  // The page asks the user before its window closes (AskToLeave).
  bool page_asks = false;
  // The page shows an element alone on the whole screen: EnterFullscreen raised, ExitFullscreen
  // not yet asked.
  bool page_fullscreen = false;
  // What the page's questions were answered, in order: "granted", "denied", "left", "stayed".
  std::vector<std::string> answers;

 private:
  void Record(const std::string& call);
  // A command the user gave while the page asked before leaving: the question is answered No.
  void WithdrawLeaveQuestion();

  Gtk::Label view_{"(page)"};
  BrowserEngine* related_;
  sigc::connection ready_;
  std::vector<std::weak_ptr<PageQuestion>> permissions_;
  std::weak_ptr<PageQuestion> leave_question_;
  bool closing_ = false;  // TryClose asked the page, which has not answered
  // Expires with the engine: a question answered after it has gone touches nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string url_;
  std::string name_;
};

// An engine factory that makes FakeEngines and remembers them, first made first.
struct FakeEngines {
  std::vector<FakeEngine*> made;
  // Engines made for a page's pop-up say their page is ready to be shown (false: they never do,
  // as when the page's process ended first).
  bool popups_say_ready = true;
  EngineFactory factory();
  // The engines of private windows, remembered in `made` as well.
  EngineFactory private_factory();
};

}  // namespace nimbrel::test
