// The one table qtr-bench prints: every repetition of every row is collected while the
// benchmarks run, and the medians are printed side by side with the ratios and their targets.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchRows.h"

namespace bench {

// The targets of the whole table: how many were met, and how many rows failed to run. A missed
// target is printed as MISSED and counted; only a row that failed makes the run fail.
struct Tally {
  int Targets = 0;
  int Met = 0;
  int Failed = 0;
};

class TableReporter final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  // Prints the table and adds its targets to `tally`.
  void PrintTable(std::ostream& out, const Inputs& inputs, const RowSettings& settings, bool withDraw, Tally& tally) const;

 private:
  struct Row {
    std::vector<double> Nanoseconds;  // real time per iteration, one per repetition
    std::map<std::string, std::vector<double>> Counters;  // each counter the row reports, one value per repetition
    std::string Error;
  };
  const Row* Find(const std::string& name) const;
  std::map<std::string, Row> rows_;
  std::string loadAtStart_;
};

// The 1-, 5- and 15-minute load averages.
std::string LoadAverage();

}  // namespace bench
