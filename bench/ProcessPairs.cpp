// The table's last section: whole commands timed against a floor, side by side. Each row is a
// command A (ours) and a command B (the floor: the least work the job needs, by a tool we did
// not write, or a bare program); they run in turn, A B A B ..., after a warm-up of each, and
// the ratio of the wall times is taken pair by pair, so that a drift of the machine falls on
// both sides of each ratio. Each side's median and the ratios' median and range are printed
// against the row's target. A row of short commands (a start, qtr info) gets more pairs than
// the least asked for, as many as fit in a few seconds: their times move by a third from run
// to run with the scheduling of a shared machine (and of the X server), and the median of
// more pairs moves less.
#include "bench/ProcessPairs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

// Runs `command` through the shell with both its outputs thrown away; the wall time in seconds, or
// nothing when it could not be run or exited with a non-zero status.
std::optional<double> Timed(const std::string& command) {
  std::fflush(nullptr);  // the child must not write out the table's buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // What the commands print is no part of the table (Qt's warnings on standard error neither).
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return std::nullopt;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return wall.count();
}

bool Prepare(const CommandPair& row) {
  if (row.Before.empty()) return true;
  std::fflush(nullptr);
  return std::system(row.Before.c_str()) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Seconds(double s) {
  char text[32];
  if (s < 1)
    std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
  else
    std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// The pairs a row gets: at least `least`, more where a pair (as the warm-up took it) is short,
// up to the number that fits in PairBudgetSeconds, and never more than MostPairs.
int PairsFor(int least, double warmUpPair) {
  if (warmUpPair <= 0) return least;
  const double fit = std::min<double>(MostPairs, PairBudgetSeconds / warmUpPair);
  return std::max(least, static_cast<int>(fit));
}

}  // namespace

std::vector<CommandPair> ReadCommandPairs(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<CommandPair> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    if (fields.size() < 4) throw std::runtime_error("a row needs name, target, A and B: " + line);
    CommandPair row{fields[0], std::nullopt, fields[2], fields[3], fields.size() > 4 ? fields[4] : std::string()};
    if (fields[1] != "-") row.Target = std::stod(fields[1]);
    rows.push_back(row);
  }
  return rows;
}

void RunProcessPairs(const std::vector<CommandPair>& rows, int pairs, std::ostream& out, Tally& tally) {
  char line[256];
  std::snprintf(line, sizeof line, "   %-30s %10s %10s %7s %12s %5s\n", "A against its floor B", "A", "B", "A/B", "min-max", "pairs");
  out << line;
  for (const CommandPair& row : rows) {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    bool ok = true;
    int rowPairs = pairs;
    for (int i = -1; i < rowPairs && ok; ++i) {  // pair -1 is the warm-up
      std::optional<double> ta;
      std::optional<double> tb;
      ok = Prepare(row) && (ta = Timed(row.A)).has_value() && Prepare(row) && (tb = Timed(row.B)).has_value();
      if (!ok) continue;
      if (i < 0) {
        rowPairs = PairsFor(pairs, *ta + *tb);
        continue;
      }
      a.push_back(*ta);
      b.push_back(*tb);
      ratios.push_back(*ta / *tb);
    }
    if (!ok) {
      ++tally.Failed;
      out << "   " << row.Name << ": FAILED to run (A: " << row.A << " | B: " << row.B << ")\n";
      continue;
    }
    const double ratio = Median(ratios);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char range[32];
    std::snprintf(range, sizeof range, "%.2f-%.2f", *low, *high);
    std::string verdict;
    if (row.Target) {
      ++tally.Targets;
      const bool hit = ratio <= *row.Target;
      tally.Met += hit ? 1 : 0;
      char text[32];
      std::snprintf(text, sizeof text, "<= %.2f %s", *row.Target, hit ? "ok" : "MISSED");
      verdict = text;
    }
    std::snprintf(line, sizeof line, "   %-30s %10s %10s %7.2f %12s %5d %s\n", row.Name.c_str(), Seconds(Median(a)).c_str(),
                  Seconds(Median(b)).c_str(), ratio, range, rowPairs, verdict.c_str());
    out << line << std::flush;
  }
}

}  // namespace bench
