// Whole commands against their floors, run in turn and compared pair by pair: the last section
// of qtr-bench's table (see ProcessPairs.cpp).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchTable.h"

namespace bench {

// One row: a command A against its floor B, both run by /bin/sh -c, with `Before` (such as
// removing an output) run before each side.
struct CommandPair {
  std::string Name;
  std::optional<double> Target;  // A/B at most
  std::string A;
  std::string B;
  std::string Before;
};

// The rows of `rowsFile`: one per line, tab-separated: name, target ratio A/B or "-", A, B, and
// optionally Before; lines starting with # are skipped. Throws std::runtime_error when the file
// cannot be read or a line is not a row.
std::vector<CommandPair> ReadCommandPairs(const std::string& rowsFile);

// The start of each program of the registry, from process start to its main window painted
// with the first frame of `recording` named on the command line, against a bare Qt Widgets
// program showing an empty window of the main form's client size (and, without a target, the
// same window with one line of text); on the X server `display` names, or with none on the
// platform of the environment. None without the Qt realisation.
std::vector<CommandPair> StartUpPairs(const std::string& recording, const std::string& display);

// The time a row of short commands may take in pairs beyond the least asked for, and the most
// pairs a row gets.
inline constexpr double PairBudgetSeconds = 4.0;
inline constexpr int MostPairs = 41;

// Runs at least `pairs` pairs of each row after a warm-up pair (more for short commands, as many
// as fit in PairBudgetSeconds) and prints one line per row; the targets go into `tally`.
void RunProcessPairs(const std::vector<CommandPair>& rows, int pairs, std::ostream& out, Tally& tally);

}  // namespace bench
