// What the engine tests share: a factory on a temporary profile, a local server, engines shown
// in windows of their own, a log of each engine's notifications, and ways to drive a page.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/webkit/webkit_engine.h"
#include "support/http_server.h"
#include "support/input.h"
#include "support/scripted_message_box.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/window_watch.h"

namespace nimbrel::test {

using namespace std::chrono_literals;

// Generous: WebKit starts its processes on the first load of a test.
constexpr auto kLoadTimeout = std::chrono::milliseconds(30s);

// Every notification of one engine, as text, in order: "DownloadBegin", "Progress 30/100",
// "Status Done", "NavigateComplete2", "TitleChange".
class Recorder {
 public:
  explicit Recorder(BrowserEngine& engine) {
    connections_.push_back(
        engine.DownloadBegin.connect([this] { events.push_back("DownloadBegin"); }));
    connections_.push_back(engine.ProgressChange.connect([this](std::int32_t p, std::int32_t max) {
      events.push_back("Progress " + std::to_string(p) + "/" + std::to_string(max));
    }));
    connections_.push_back(engine.StatusTextChange.connect(
        [this](const std::string& text) { events.push_back("Status " + text); }));
    connections_.push_back(engine.PointerOverLink.connect(
        [this](const std::string& address) { events.push_back("Link " + address); }));
    connections_.push_back(
        engine.NavigateComplete2.connect([this] { events.push_back("NavigateComplete2"); }));
    connections_.push_back(engine.TitleChange.connect([this] { events.push_back("TitleChange"); }));
    connections_.push_back(engine.ReadyToShow.connect([this] { events.push_back("ReadyToShow"); }));
  }
  ~Recorder() {
    for (auto& c : connections_) c.disconnect();
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  int size() const { return static_cast<int>(events.size()); }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  bool Has(const std::string& event) const { return Count(event) > 0; }
  // Index of the first event starting with `prefix` at or after `from`, or -1.
  int Find(const std::string& prefix, int from = 0) const {
    for (int i = from; i < static_cast<int>(events.size()); ++i)
      if (events[i].rfind(prefix, 0) == 0) return i;
    return -1;
  }
  std::string Dump() const {
    std::string all;
    for (const auto& e : events) all += "  " + e + "\n";
    return all;
  }

  std::vector<std::string> events;

 private:
  std::vector<sigc::connection> connections_;
};

// An engine shown in a window of its own, with its notifications recorded.
struct ShownEngine {
  explicit ShownEngine(std::unique_ptr<BrowserEngine> made)
      : engine(std::move(made)), recorder(*engine) {
    window.set_default_size(640, 480);
    window.add(engine->widget());
    window.show_all();
  }

  WebKitEngine& webkit() { return dynamic_cast<WebKitEngine&>(*engine); }
  WebKitWebView* view() { return webkit().view(); }

  // Destroyed last, after the engine lets go of its view.
  Gtk::Window window;
  std::unique_ptr<BrowserEngine> engine;
  Recorder recorder;
};

class EngineTest : public ::testing::Test {
 protected:
  std::unique_ptr<ShownEngine> Show(BrowserEngine* related = nullptr) {
    return std::make_unique<ShownEngine>(factory(related));
  }

  // Navigates and waits for the load's NavigateComplete2 and, when given, the page's title,
  // which may come a little after the load (with a TitleChange).
  ::testing::AssertionResult Load(ShownEngine& shown, const std::string& address,
                                  const std::string& title = "") {
    const Recorder& r = shown.recorder;
    const int from = static_cast<int>(r.events.size());
    shown.engine->Navigate(address);
    const bool loaded = WaitUntil(
        [&] {
          const int begin = r.Find("DownloadBegin", from);
          return begin >= 0 && r.Find("NavigateComplete2", begin) >= 0 &&
                 (title.empty() || shown.engine->LocationName() == title);
        },
        kLoadTimeout);
    if (loaded) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no NavigateComplete2 for " << address << " (name now \""
           << shown.engine->LocationName() << "\"):\n"
           << r.Dump();
  }

  // Waits for a NavigateComplete2 at or after event `from`.
  static ::testing::AssertionResult Completes(const ShownEngine& shown, int from) {
    if (WaitUntil([&] { return shown.recorder.Find("NavigateComplete2", from) >= 0; },
                  kLoadTimeout))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no NavigateComplete2:\n" << shown.recorder.Dump();
  }

  // Serves a page with a title and an optional body.
  std::string Page(const std::string& path, const std::string& title,
                   const std::string& body = "") {
    server.Route(path, "text/html",
                 "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body +
                     "</body></html>");
    return server.Url(path);
  }

  TempDir profile;
  HttpServer server;
  ScriptedMessageBox messages;
  EngineFactory factory = MakeWebKitEngineFactory({profile / "data", profile / "cache"}, messages);
};

// A page the server answers only when the test lets it, or when this object goes (or after
// 30 s), so that the server can always stop. It holds up the server while it waits.
class HeldPage {
 public:
  HeldPage(HttpServer& server, const std::string& path, const std::string& body) {
    server.Route(path, [answered = answered_, body](const HttpRequest&) {
      answered.wait_for(std::chrono::seconds(30));
      return HttpResponse{200, "text/html", body, {}};
    });
  }
  ~HeldPage() { answer_.set_value(); }
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;

 private:
  std::promise<void> answer_;
  std::shared_future<void> answered_ = answer_.get_future().share();
};

// Runs a script in the page and gives its result as text (empty on failure).
inline std::string RunScript(WebKitWebView* view, const std::string& script) {
  struct Outcome {
    bool done = false;
    std::string value;
  } outcome;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& out = *static_cast<Outcome*>(data);
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                         result, nullptr)) {
          if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            gchar* text = jsc_value_to_string(value);
            out.value = text;
            g_free(text);
          }
          g_object_unref(value);
        }
        out.done = true;
      },
      &outcome);
  WaitUntil([&] { return outcome.done; }, kLoadTimeout);
  return outcome.value;
}

}  // namespace nimbrel::test
