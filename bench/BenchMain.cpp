// qtr-bench: runs the rows and prints one table.
//
//   qtr-bench --small=SMALL.qtr --large=LARGE.qtr [--viewer-script=PATH] [--repetitions=N]
//             [--pairs-file=ROWS.tsv] [--pairs=N] [--display=:N]
//             [--min-time=SECONDS] [--benchmark_...]
//
// The recordings are made by scripts/bench (`qtr synth`). Google Benchmark's own flags pass
// through, for instance --benchmark_filter=render to run some rows only. Repetitions of all rows
// are interleaved in random order, so a change of load on the machine falls on both sides of a
// ratio alike. --pairs-file=ROWS.tsv adds whole commands against their floors (ProcessPairs.h):
// each viewer's start, then the rows of the file; --pairs=N at least N pairs of each (short
// commands get more); --display=:N runs the starts on that X server instead of the
// environment's platform. A missed target prints MISSED; the table ends with the count of
// targets met, and the exit status is 1 only when a row failed to run.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchRows.h"
#include "bench/BenchTable.h"
#include "bench/ProcessPairs.h"

namespace bench {
namespace {

class Row final : public benchmark::internal::Benchmark {
 public:
  Row(const std::string& name, std::function<void(benchmark::State&)> body) : Benchmark(name.c_str()), body_(std::move(body)) {}
  void Run(benchmark::State& state) override { body_(state); }

 private:
  std::function<void(benchmark::State&)> body_;
};

}  // namespace

benchmark::internal::Benchmark* AddRow(const std::string& name, std::function<void(benchmark::State&)> body) {
  // The library's registry takes the row and keeps it until the program ends.
  return benchmark::internal::RegisterBenchmarkInternal(new Row(name, std::move(body)));  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
}

void Configure(benchmark::internal::Benchmark* row, const RowSettings& settings) {
  // Every repetition runs alone (they are interleaved), so each warms up before it measures.
  row->Repetitions(settings.Repetitions)
      ->MinWarmUpTime(settings.MinTime / 4)
      ->MinTime(settings.MinTime)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

void TimeInTurn(benchmark::State& run, int64_t units, const std::function<std::chrono::nanoseconds()>& sideA,
                const std::function<std::chrono::nanoseconds()>& sideB) {
  std::chrono::nanoseconds timeA{}, timeB{};
  int64_t batches = 0;
  while (run.KeepRunning()) {
    if (batches % 2 == 0) {
      timeA += sideA();
      timeB += sideB();
    } else {
      timeB += sideB();
      timeA += sideA();
    }
    ++batches;
  }
  if (batches == 0) return;
  const auto perUnit = [&](std::chrono::nanoseconds total) {
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(batches * units);
  };
  run.counters[SideACounter] = perUnit(timeA);
  run.counters[SideBCounter] = perUnit(timeB);
  run.counters[AOverBCounter] = perUnit(timeA) / perUnit(timeB);
}

}  // namespace bench

namespace {

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "qtr-bench: " << why << "\n"
            << "usage: qtr-bench --small=SMALL.qtr --large=LARGE.qtr [--viewer-script=PATH] [--repetitions=N]\n"
            << "                 [--min-time=SECONDS] [--pairs-file=ROWS.tsv] [--pairs=N] [--display=:N] [--benchmark_...]\n";
  std::exit(2);
}

bool TakeValue(const std::string& arg, const std::string& name, std::string& value) {
  const std::string prefix = "--" + name + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Inputs inputs;
  inputs.ViewerScript = QTR_VIEWER_SCRIPT;
  inputs.PeakRss = QTR_PEAK_RSS;
  bench::RowSettings settings;
  std::string pairsFile;
  std::string display;
  int pairs = 7;
  std::vector<char*> passed = {argv[0]};
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  passed.push_back(interleave.data());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (TakeValue(arg, "small", value)) {
      inputs.Small = value;
    } else if (TakeValue(arg, "large", value)) {
      inputs.Large = value;
    } else if (TakeValue(arg, "viewer-script", value)) {
      inputs.ViewerScript = value;
    } else if (TakeValue(arg, "display", value)) {
      display = value;
    } else if (TakeValue(arg, "pairs-file", value)) {
      pairsFile = value;
    } else if (TakeValue(arg, "pairs", value)) {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 1 || n > 100) Usage("--pairs takes a whole number from 1 to 100");
      pairs = static_cast<int>(n);
    } else if (TakeValue(arg, "repetitions", value)) {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 1 || n > 1000) Usage("--repetitions takes a whole number from 1 to 1000");
      settings.Repetitions = static_cast<int>(n);
    } else if (TakeValue(arg, "min-time", value)) {
      char* end = nullptr;
      settings.MinTime = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !(settings.MinTime > 0 && settings.MinTime <= 60))
        Usage("--min-time takes a number of seconds above 0, at most 60");
    } else {
      passed.push_back(argv[i]);
    }
  }
  if (inputs.Small.empty() || inputs.Large.empty()) Usage("--small and --large name the two recordings");

  int passedCount = static_cast<int>(passed.size());
  passed.push_back(nullptr);
  benchmark::Initialize(&passedCount, passed.data());
  if (benchmark::ReportUnrecognizedArguments(passedCount, passed.data())) return 2;

  bench::RegisterRenderRows(inputs, settings);
  bench::RegisterNavigationRows(inputs, settings);
  const bool withDraw = bench::RegisterDrawRows(inputs, settings);
  bench::RegisterMemoryRows(inputs, settings);

  bench::TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  bench::Tally tally;
  table.PrintTable(std::cout, inputs, settings, withDraw, tally);
  benchmark::Shutdown();
  // The whole commands: the start of each viewer, then the rows of the pairs file.
  std::vector<bench::CommandPair> commands;
  std::string unreadable;
  if (!pairsFile.empty()) {
    commands = bench::StartUpPairs(inputs.Small, display);
    try {
      const std::vector<bench::CommandPair> fromFile = bench::ReadCommandPairs(pairsFile);
      commands.insert(commands.end(), fromFile.begin(), fromFile.end());
    } catch (const std::exception& e) {
      unreadable = e.what();
    }
  }
  if (!commands.empty() || !unreadable.empty()) {
    std::cout << "\n5. Whole commands, process start to exit, each against its floor, in turn (" << pairs
              << " pairs or more after a warm-up, as many as fit in " << bench::PairBudgetSeconds
              << " s; median and range of the pair ratios)\n";
    bench::RunProcessPairs(commands, pairs, std::cout, tally);
    if (!unreadable.empty()) {
      std::cout << "   not run: " << unreadable << "\n";
      ++tally.Failed;
    }
  }
  std::cout << "\ntargets met: " << tally.Met << " of " << tally.Targets;
  if (tally.Failed > 0) std::cout << "; rows FAILED: " << tally.Failed;
  std::cout << "\n";
  return tally.Failed > 0 ? 1 : 0;
}

#ifndef QTR_BENCH_WITH_QT
bool bench::RegisterDrawRows(const Inputs&, const RowSettings&) { return false; }
std::vector<bench::CommandPair> bench::StartUpPairs(const std::string&, const std::string&) { return {}; }
#endif
