// The favorites list at its largest, 32,767 entries: loading it into the favorites window,
// saving it when the window is unloaded, and filling a browser window's quick list from it.
// Real windows under X, fake engines, temporary folders.
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app.h"
#include "browser/form1.h"
#include "favorites/frmFavorites.h"
#include "platform/settings_store.h"
#include "support/fake_engine.h"
#include "support/scripted_message_box.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace nimbrel::bench {
namespace {

constexpr int kEntries = 32767;

// A favorites file of `entries` addresses of a typical length, one per CR LF line.
std::string FavoritesFile(int entries) {
  std::string file;
  for (int i = 0; i < entries; ++i)
    file += "http://127.0.0.1:8080/pages/favorite-" + std::to_string(i) + ".html\r\n";
  return file;
}

// A whole application, as the window tests make it, with the same file in both folders.
class Bed {
 public:
  explicit Bed(int entries) {
    std::filesystem::create_directories(home_ / "app");
    std::filesystem::create_directories(home_ / "work");
    const std::string file = FavoritesFile(entries);
    home_.Write("app/favorites.fav", file);
    home_.Write("work/favorites.fav", file);
    app_ = std::make_unique<Application>(
        Services{engines_.factory(), messages_, store_,
                 Folders{home_ / "app", [this] { return home_ / "work"; }}});
    app_->Start();
    test::RunPending();
  }
  ~Bed() {
    app_.reset();
    test::RunPending();
  }
  Application& app() { return *app_; }
  // Problems the windows reported; a sound run has none.
  std::size_t Reports() const { return messages_.shown().size(); }

 private:
  test::TempDir home_;
  test::ScriptedMessageBox messages_;
  SettingsStore store_{home_ / "config"};
  test::FakeEngines engines_;
  std::unique_ptr<Application> app_;
};

void Check(benchmark::State& state, const Bed& bed, bool sound) {
  if (!sound || bed.Reports() != 0) state.SkipWithError("the favorites were not handled as meant");
}

// Form_Load: the working folder's file read into the window's list.
void BM_FavoritesLoad(benchmark::State& state) {
  Bed bed(kEntries);
  int loaded = 0;
  for (auto _ : state) {
    loaded = bed.app().favorites().ListCount();
    state.PauseTiming();
    bed.app().UnloadFavorites();
    test::RunPending();
    state.ResumeTiming();
  }
  Check(state, bed, loaded == kEntries);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FavoritesLoad)->Unit(benchmark::kMillisecond);

// Form_Unload: the list written over the working folder's file as the window is unloaded.
void BM_FavoritesSave(benchmark::State& state) {
  Bed bed(kEntries);
  for (auto _ : state) {
    state.PauseTiming();
    bed.app().favorites();
    state.ResumeTiming();
    bed.app().UnloadFavorites();
    state.PauseTiming();
    test::RunPending();
    state.ResumeTiming();
  }
  Check(state, bed, bed.app().favorites().ListCount() == kEntries);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FavoritesSave)->Unit(benchmark::kMillisecond);

// A browser window's whole load with the application folder's file holding `range(0)` entries;
// the difference between the two sizes is the quick list's filling (FillQuickFavorites).
void BM_BrowserWindowQuickList(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  Bed bed(entries);
  int filled = 0;
  for (auto _ : state) {
    form1& window = bed.app().NewBrowserWindow();
    state.PauseTiming();
    filled = static_cast<int>(window.Combo2.get_model()->children().size());
    bed.app().UnloadBrowserWindow(window);
    test::RunPending();
    state.ResumeTiming();
  }
  Check(state, bed, filled == entries);
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_BrowserWindowQuickList)->Arg(0)->Arg(kEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbrel::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Gtk::Main kit(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
