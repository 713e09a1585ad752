// The favorites list at its largest, 32,767 entries: loading it into the favorites window,
// saving it when the window is unloaded, and filling a browser window's quick list from it.
// Real windows under X, fake engines, temporary folders.
#include <benchmark/benchmark.h>

#include "app_bed.h"
#include "browser/form1.h"
#include "favorites/frmFavorites.h"
#include "support/wait.h"

namespace nimbrel::bench {
namespace {

constexpr int kEntries = 32767;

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
  return nimbrel::bench::RunBenchmarks(argc, argv);
}
