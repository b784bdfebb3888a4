// Whole commands against their floors, run in turn and compared pair by pair: the last section
// of qtr-bench's table (see ProcessPairs.cpp).
#pragma once

#include <ostream>
#include <string>

#include "bench/BenchTable.h"

namespace bench {

// Runs the rows of `rowsFile` (one per line, tab-separated: name, target ratio A/B or "-", the
// command A, the floor B, and optionally a command run before each side, such as removing an
// output; all run by /bin/sh -c; lines starting with # are skipped), `pairs` pairs each after
// a warm-up pair, and prints one line per row; the targets go into `tally`.
void RunProcessPairs(const std::string& rowsFile, int pairs, std::ostream& out, Tally& tally);

}  // namespace bench
