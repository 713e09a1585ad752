// The history with 100,000 addresses in it, in a real browser window on a fake engine: how long
// after a key press in the address box the suggestion list is up to date, and what recording a
// visit costs the main loop. Each key's time runs from the key event's dispatch to the list's
// rows holding the new suggestions (drawing follows at the next frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app_bed.h"
#include "browser/form1.h"
#include "full_history.h"
#include "support/input.h"

namespace nimbrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 100000;

// The full database, written once for every benchmark of the run.
const std::string& FullHistory() {
  static test::TempDir folder;
  static const std::string path = [] {
    const std::string file = folder / "history.sqlite";
    FillHistory(file, kAddresses);
    return file;
  }();
  return path;
}

double Percentile(std::vector<double> values, double part) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(part * static_cast<double>(values.size() - 1))];
}

// What users type: the start of a site's name, words of titles, a rare word, an address.
const std::vector<std::string> kTyped = {
    "news",         "python recipes",   "www.garden-1",   "https://www.maps", "article 99999",
    "kernel manual", "zzyzx",            "learning 4242",  "sp",              "travel journal"};

void BM_SuggestionsAfterAKey(benchmark::State& state) {
  Bed bed(1000, FullHistory());
  form1& window = *bed.app().MainWindow();
  test::WaitUntil([&] { return window.get_mapped(); }, std::chrono::seconds(5));
  GtkWidget* top = GTK_WIDGET(window.gobj());
  std::vector<double> times;
  for (auto _ : state) {
    for (const std::string& typed : kTyped) {
      test::PressKey(top, GDK_KEY_l, GDK_CONTROL_MASK);
      test::RunPending();
      for (const char c : typed) {
        const auto start = Clock::now();
        test::PressKey(top, gdk_unicode_to_keyval(static_cast<guint32>(c)));
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        times.push_back(took.count());
        state.PauseTiming();
        test::RunPending();  // the list drawn, untimed
        state.ResumeTiming();
      }
    }
  }
  state.counters["keys"] = static_cast<double>(times.size());
  state.counters["p50_ms"] = Percentile(times, 0.5);
  state.counters["p95_ms"] = Percentile(times, 0.95);
  state.counters["max_ms"] = Percentile(times, 1.0);
}
BENCHMARK(BM_SuggestionsAfterAKey)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page's navigation completing in a window, with and without a history to record it in.
void RecordVisits(benchmark::State& state, const std::string& history) {
  Bed bed(0, history);
  form1& window = *bed.app().MainWindow();
  auto& engine = static_cast<test::FakeEngine&>(window.WebBrowser1);
  std::vector<double> times;
  int n = 0;
  for (auto _ : state) {
    engine.Show("https://www.visited.example.org/page-" + std::to_string(n++) + ".html",
                "A visited page");
    const auto start = Clock::now();
    engine.NavigateComplete2.emit();
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    times.push_back(took.count());
  }
  state.counters["p95_ms"] = Percentile(times, 0.95);
  state.counters["max_ms"] = Percentile(times, 1.0);
}
void BM_VisitCompletedWithFullHistory(benchmark::State& state) {
  RecordVisits(state, FullHistory());
}
void BM_VisitCompletedWithoutHistory(benchmark::State& state) {
  RecordVisits(state, "");
}
BENCHMARK(BM_VisitCompletedWithFullHistory)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_VisitCompletedWithoutHistory)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace nimbrel::bench

int main(int argc, char** argv) {
  return nimbrel::bench::RunBenchmarks(argc, argv);
}
