// What a new browser window costs: built, loaded, shown and drawn once, whether the user asked
// for it or a page's pop-up did. Real windows under X, fake engines, temporary folders.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app_bed.h"
#include "browser/form1.h"

namespace nimbrel::bench {
namespace {

using namespace std::chrono_literals;

// Runs the main loop until the window has been drawn once; false if it was not within a while.
bool DrawnOnce(Gtk::Window& window) {
  bool drawn = false;
  auto connection = window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      /*after=*/true);
  const bool done = test::WaitUntil([&] { return drawn; }, 10s);
  connection.disconnect();
  return done;
}

// Unloads every browser window but the main one, untimed.
void CloseOthers(benchmark::State& state, Bed& bed) {
  state.PauseTiming();
  for (form1* window : bed.app().BrowserWindows())
    if (window != bed.app().MainWindow()) bed.app().UnloadBrowserWindow(*window);
  test::RunPending();
  state.ResumeTiming();
}

// New Window: a browser window made, loaded and shown, until its first draw.
void BM_NewWindowShown(benchmark::State& state) {
  Bed bed(0);
  bool sound = true;
  for (auto _ : state) {
    form1& window = bed.app().NewBrowserWindow();
    window.show();
    sound = DrawnOnce(window) && sound;
    CloseOthers(state, bed);
  }
  if (!sound || bed.Reports() != 0) state.SkipWithError("a window was not shown as meant");
}
BENCHMARK(BM_NewWindowShown)->Unit(benchmark::kMillisecond);

// A page's allowed pop-up: from the opener's NewWindow2 to the pop-up window's first draw.
void BM_PopupWindowShown(benchmark::State& state) {
  Bed bed(0);
  BrowserEngine& opener = *bed.engines().made.front();
  bool sound = true;
  for (auto _ : state) {
    EngineObject ppDisp;
    bool Cancel = false;
    opener.NewWindow2.emit(ppDisp, Cancel);
    form1* popup = bed.app().BrowserWindows().back();
    sound = !Cancel && ppDisp.engine != nullptr && popup != bed.app().MainWindow() &&
            DrawnOnce(*popup) && sound;
    CloseOthers(state, bed);
  }
  if (!sound || bed.Reports() != 0) state.SkipWithError("the pop-up was not shown as meant");
}
BENCHMARK(BM_PopupWindowShown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbrel::bench

int main(int argc, char** argv) {
  return nimbrel::bench::RunBenchmarks(argc, argv);
}
