// Row 2: a navigation step cycle through a headless main form, per mode, on the 64 MiB and the
// 2 GiB recording. One iteration is what a user does with the scroll bar: a click on the right
// arrow (line forward), a click left of the thumb (page back) and the thumb dragged to the
// middle and released (thumb commit), each with its scroll events, its frame and its thumb and
// time index updates. The cycle ends where it started, so every iteration reads the same places
// of the recording and the two files are stepped through in the same way.
//
// The two recordings are stepped through in turn in one row, batches of cycles on each (one
// File > Open between batches, not timed): the machine's speed changes from minute to minute,
// and two rows timed in different minutes compared the files at different speeds.
#include <algorithm>
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchRows.h"
#include "bench/BenchViewers.h"

namespace bench {
namespace {

// Cycles in one batch: about a millisecond's worth at the shortest frames, one at the longest.
int64_t CyclesPerBatch(const Mode& mode) { return std::max<int64_t>(1, InTurnBatchBytes / (3 * BytesPerFrame(mode))); }

// The two recordings stepped through in turn (TimeInTurn): A the 2 GiB one, B the 64 MiB one.
void StepRow(benchmark::State& run, const Mode& mode, const std::string& small, const std::string& large) {
  DiscardSink sink;
  HeadlessViewer viewer(mode, small, sink);
  if (const std::string problem = viewer.Problem(); !problem.empty()) {
    run.SkipWithError(problem.c_str());
    return;
  }
  platform::ScrollBar& bar = viewer.ScrollBar();
  const int64_t cycles = CyclesPerBatch(mode);
  bool drewEveryFrame = true;
  // One batch on `path`: opened, the thumb committed in the middle (where every cycle ends),
  // then the timed cycles.
  auto batch = [&](const std::string& path) {
    viewer.Open(path);
    const int32_t middle = bar.Max() / 2;
    bar.Release(middle);
    const int64_t fillsBefore = sink.Fills;
    const std::chrono::nanoseconds time = Timed([&] {
      for (int64_t i = 0; i < cycles; ++i) {
        bar.Scroll(platform::ScrollCode::LineDown);
        bar.EndScroll();
        bar.Scroll(platform::ScrollCode::PageUp);
        bar.EndScroll();
        bar.Release(middle);
      }
    });
    // A release that does not move the thumb commits nothing: every cycle must draw three frames.
    drewEveryFrame = drewEveryFrame && sink.Fills - fillsBefore == 3 * cycles;
    return time;
  };
  TimeInTurn(run, cycles, [&] { return batch(large); }, [&] { return batch(small); });
  if (const std::string problem = viewer.Problem(); !problem.empty())
    run.SkipWithError(problem.c_str());
  else if (!drewEveryFrame)
    run.SkipWithError("a step of the cycle drew no frame");
}

}  // namespace

void RegisterNavigationRows(const Inputs& inputs, const RowSettings& settings) {
  for (const Mode& mode : Modes()) {
    const std::string small = inputs.Small, large = inputs.Large;
    Configure(AddRow(StepName(mode), [=](benchmark::State& run) { StepRow(run, mode, small, large); }), settings);
  }
}

}  // namespace bench
