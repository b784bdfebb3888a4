// The rows of the table: how each benchmark is named (the table pairs them by name) and how
// each file registers its rows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/BenchViewers.h"

namespace bench {

struct RowSettings {
  int Repetitions = 9;
  double MinTime = 0.2;  // seconds per repetition
};

// Registers a row whose `body` measures it; the library keeps it to the end of the program.
benchmark::internal::Benchmark* AddRow(const std::string& name, std::function<void(benchmark::State&)> body);

// Repetitions, real time in microseconds.
void Configure(benchmark::internal::Benchmark* row, const RowSettings& settings);

// Times the two sides of a ratio in turn for as long as a row runs: one batch of each per
// iteration, which side goes first changing each time, so that both are timed in the same
// milliseconds and a change of the machine's speed falls on both alike. A batch does `units`
// units of its side and returns the time of what it measured (it may do untimed work first).
// Reports each side's time per unit and their ratio as the counters below.
void TimeInTurn(benchmark::State& run, int64_t units, const std::function<std::chrono::nanoseconds()>& sideA,
                const std::function<std::chrono::nanoseconds()>& sideB);

// The time `work` takes, for a batch of TimeInTurn.
template <class Work>
std::chrono::nanoseconds Timed(Work&& work) {
  const auto begin = std::chrono::steady_clock::now();
  std::forward<Work>(work)();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin);
}

// The bytes of frames in one batch of a row timed in turn: about a millisecond of reading.
inline constexpr int64_t InTurnBatchBytes = int64_t{4} << 20;

// The two recordings as the table names them.
inline constexpr char SmallFile[] = "64MiB";
inline constexpr char LargeFile[] = "2GiB";

inline std::string RenderFloorName(const Mode& m) { return std::string("render+floor/") + m.Name; }
inline std::string PlainFloorName(const Mode& m) { return std::string("plainfloor/") + m.Name; }
inline std::string ChunkedName(const Mode& m) { return std::string("chunks/") + m.Name; }
inline std::string StepName(const Mode& m) { return std::string("step/") + m.Name; }
inline std::string MemoryName(const char* file) { return std::string("memory/") + file; }
inline constexpr char PaintBoxDrawName[] = "draw/paintbox";
inline constexpr char BareDrawName[] = "draw/qpainter";
inline std::string RepaintName(const Mode& m) { return std::string("repaint/") + m.Name; }

// The counter of the memory rows: peak resident size of the child, in KiB.
inline constexpr char PeakRssCounter[] = "peak_rss_kib";
// The counters of a row timed in turn (TimeInTurn): each side's time per unit in nanoseconds,
// and A/B. Render rows: A render, B floor, per frame; navigation rows: A the 2 GiB recording,
// B the 64 MiB one, per cycle.
inline constexpr char SideACounter[] = "a_ns";
inline constexpr char SideBCounter[] = "b_ns";
inline constexpr char AOverBCounter[] = "a_over_b";

void RegisterRenderRows(const Inputs& inputs, const RowSettings& settings);
void RegisterNavigationRows(const Inputs& inputs, const RowSettings& settings);
void RegisterMemoryRows(const Inputs& inputs, const RowSettings& settings);
// False when the program was built without the Qt realisation.
bool RegisterDrawRows(const Inputs& inputs, const RowSettings& settings);

}  // namespace bench
