// A whole application for the benchmarks, as the window tests make it: real windows, fake
// engines, a scripted message box and temporary folders; and the benchmarks' main.
#pragma once

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app.h"
#include "platform/settings_store.h"
#include "support/fake_engine.h"
#include "support/scripted_desktop.h"
#include "support/scripted_message_box.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace nimbrel::bench {

// A favorites file of `entries` addresses of a typical length, one per CR LF line.
inline std::string FavoritesFile(int entries) {
  std::string file;
  for (int i = 0; i < entries; ++i)
    file += "http://127.0.0.1:8080/pages/favorite-" + std::to_string(i) + ".html\r\n";
  return file;
}

// A whole application with the same favorites file in both folders; its main window started.
// With a `history_file`, the application keeps its history there.
class Bed {
 public:
  explicit Bed(int entries, const std::string& history_file = "") {
    std::filesystem::create_directories(home_ / "app");
    std::filesystem::create_directories(home_ / "work");
    const std::string file = FavoritesFile(entries);
    home_.Write("app/favorites.fav", file);
    home_.Write("work/favorites.fav", file);
    Services services{engines_.factory(), messages_, store_,
                      Folders{home_ / "app", [this] { return home_ / "work"; }}, desktop_};
    services.history_file = history_file;
    app_ = std::make_unique<Application>(std::move(services));
    app_->Start();
    test::RunPending();
  }
  ~Bed() {
    app_.reset();
    test::RunPending();
  }
  Application& app() { return *app_; }
  test::FakeEngines& engines() { return engines_; }
  // Problems the windows reported; a sound run has none.
  std::size_t Reports() const { return messages_.shown().size(); }

 private:
  test::TempDir home_;
  test::ScriptedMessageBox messages_;
  test::ScriptedDesktop desktop_;
  SettingsStore store_{home_ / "config"};
  test::FakeEngines engines_;
  std::unique_ptr<Application> app_;
};

// The benchmarks' main: Google Benchmark's options, then GTK's, then every benchmark asked for.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Gtk::Main kit(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace nimbrel::bench
