// Collects the repetitions of every row and prints the table: medians, ratios, targets.
#include "bench/BenchTable.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace bench {
namespace {

// Takes its own copy so sorting leaves the caller's repetitions in order. An empty list gives NaN,
// which Time and Ratio print as "-". An even count averages the two middle values, so {1, 2, 3, 4}
// gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Brings a run's adjusted real time from the row's unit (Configure sets microseconds) to
// nanoseconds, the unit every cell of the table is computed in.
double ToNanoseconds(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return value;
    case benchmark::kMicrosecond: return value * 1e3;
    case benchmark::kMillisecond: return value * 1e6;
    case benchmark::kSecond: return value * 1e9;
  }
  // A unit outside the switch is passed through unchanged.
  return value;
}

std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Chooses the unit by size: 850 gives "850 ns", 12345 gives "12.3 us" and 2.5e6 gives "2.50 ms".
// NaN, from a row not run or without values, gives "-".
std::string Time(double ns) {
  if (std::isnan(ns)) return "-";
  if (ns < 1e3) return Printf("%.0f ns", ns);
  if (ns < 1e6) return Printf("%.1f us", ns / 1e3);
  return Printf("%.2f ms", ns / 1e6);
}

// For the in-turn rows, the ratio is already a counter and b is 1.0, so this only formats it. A
// zero, negative or NaN divisor gives "-" rather than inf or nan.
std::string Ratio(double a, double b) {
  if (std::isnan(a) || std::isnan(b) || b <= 0) return "-";
  return Printf("%.2f", a / b);
}

// Puts a comma before every digit that has a multiple of three digits after it. For 2147483647
// (ten digits), commas go before indices 1, 4 and 7, giving "2,147,483,647". The sign is taken off
// first and put back at the end.
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// Pads to `width`; text as wide or wider gets one space, so neighbouring cells never run together
// even when the columns go out of line.
std::string Cell(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text + " ";
  return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

// Finds the first line that starts with `key` and returns what follows its first colon, leading
// blanks and tabs removed. For example, "model name\t: X" gives "X". A missing file or key gives
// "?".
std::string FirstLineWith(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      const auto colon = line.find(':');
      std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  return "?";
}

std::string ModeLabel(const Mode& mode) {
  return mode.Name + " " + ProgramLabel(*mode.Viewer);
}

}  // namespace

// The first three fields of /proc/loadavg; when the file cannot be read, the fields stay empty.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Records the load before any row runs, so the table can show it beside the load at the end.
bool TableReporter::ReportContext(const Context&) {
  loadAtStart_ = LoadAverage();
  std::cerr << "qtr-bench: running (one dot per repetition)" << std::flush;
  return true;
}

// Keeps only the per-repetition iteration runs, not the library's aggregates; the table works out
// its own medians. Rows are keyed by the name given to AddRow, which is the name Find looks up.
void TableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration) continue;
    Row& row = rows_[run.run_name.function_name];
    // A failed repetition stores its message and no time; mark then prints the row as FAILED.
    if (run.error_occurred) {
      row.Error = run.error_message;
      continue;
    }
    row.Nanoseconds.push_back(ToNanoseconds(run.GetAdjustedRealTime(), run.time_unit));
    for (const auto& [name, counter] : run.counters) row.Counters[name].push_back(counter.value);
    std::cerr << '.' << std::flush;
  }
}

void TableReporter::Finalize() { std::cerr << "\n"; }

// Null for a row that never reported, for instance one left out by --benchmark_filter; mark prints
// it as "not run".
const TableReporter::Row* TableReporter::Find(const std::string& name) const {
  const auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : &it->second;
}

void TableReporter::PrintTable(std::ostream& destination, const Inputs& inputs, const RowSettings& settings, bool withDraw,
                               Tally& tally) const {
  // The table is built in memory first, so the trailing padding of each line can be cut off before
  // it is written.
  std::ostringstream out;
  // The mark of a row: its target met, missed, failed or not run.
  auto mark = [&](const std::vector<const Row*>& parts, bool met) -> std::string {
    for (const Row* part : parts) {
      if (part == nullptr) return "not run";
      if (!part->Error.empty()) {
        ++tally.Failed;
        return "FAILED: " + part->Error;
      }
    }
    ++tally.Targets;
    tally.Met += met ? 1 : 0;
    return met ? "ok" : "MISSED";
  };
  auto median = [](const Row* row) { return row == nullptr ? std::nan("") : Median(row->Nanoseconds); };
  // The median across repetitions of a per-repetition counter. The render/floor figure is
  // therefore the median of the repetitions' ratios, not a ratio of the two medians.
  auto counterMedian = [](const Row* row, const char* counter) {
    if (row == nullptr) return std::nan("");
    const auto it = row->Counters.find(counter);
    return it == row->Counters.end() ? std::nan("") : Median(it->second);
  };

  out << "Quentral viewer benchmarks: medians of " << settings.Repetitions << " repetitions, real time\n"
      << "machine: " << ::sysconf(_SC_NPROCESSORS_ONLN) << " cores, " << FirstLineWith("/proc/cpuinfo", "model name") << ", "
      << FirstLineWith("/proc/meminfo", "MemTotal") << "\n"
      << "load average: " << loadAtStart_ << " at the start, " << LoadAverage() << " at the end\n"
      << "recordings: " << inputs.Small << ", " << inputs.Large << "\n\n";

  out << "1. RenderFrame, canvas dropping the frame, beside the floor: the same bytes from the same\n"
         "   position with one fread into one buffer, on a stream opened as the viewers open one;\n"
         "   the two timed in turn, in batches of about a millisecond, within each repetition\n"
         "   (target: render/floor <= 1.15, the median of the repetitions' ratios). For reading the\n"
         "   row, not targets: in chunks, the same bytes in ReadChunk freads on that stream, nothing\n"
         "   else; plain fopen, the floor's one fread on a bare fopen stream.\n";
  out << "   " << Cell("ColumnStep", 14) << Cell("ReadChunk", 10) << Cell("bytes/frame", 12) << Cell("render", 11)
      << Cell("floor", 11) << Cell("render/floor", 13) << Cell("", 8) << Cell("in chunks", 11) << Cell("plain fopen", 11) << "\n";
  for (const Mode& mode : Modes()) {
    const Row* inTurn = Find(RenderFloorName(mode));
    const double r = counterMedian(inTurn, SideACounter), f = counterMedian(inTurn, SideBCounter);
    const double ratio = counterMedian(inTurn, AOverBCounter);
    // If a row ran but reported no counters, the ratio is NaN; the comparison is then false and
    // the row shows as MISSED.
    out << "   " << Cell(ModeLabel(mode), 14) << Cell(std::to_string(mode.ReadChunk), 10) << Cell(Grouped(BytesPerFrame(mode)), 12)
        << Cell(Time(r), 11) << Cell(Time(f), 11) << Cell(Ratio(ratio, 1.0), 13) << Cell(mark({inTurn}, ratio <= 1.15), 8)
        << Cell(Time(median(Find(ChunkedName(mode)))), 11) << Cell(Time(median(Find(PlainFloorName(mode)))), 11) << "\n";
  }

  out << "\n2. Navigation through the headless form, one cycle of line forward, page back and thumb\n"
         "   commit (three frames), on the 64 MiB and the 2 GiB recording, the two stepped through in\n"
         "   turn within each repetition (target: 2 GiB/64 MiB <= 1.10, the median of the\n"
         "   repetitions' ratios)\n";
  out << "   " << Cell("ColumnStep", 14) << Cell("64 MiB", 11) << Cell("2 GiB", 11) << Cell("2 GiB/64 MiB", 13) << "\n";
  for (const Mode& mode : Modes()) {
    const Row* inTurn = Find(StepName(mode));
    const double l = counterMedian(inTurn, SideACounter), s = counterMedian(inTurn, SideBCounter);
    const double ratio = counterMedian(inTurn, AOverBCounter);
    // The 64 MiB column is side B (s) and the 2 GiB column is side A (l), so the 64 MiB time is
    // printed first.
    out << "   " << Cell(ModeLabel(mode), 14) << Cell(Time(s), 11) << Cell(Time(l), 11) << Cell(Ratio(ratio, 1.0), 13)
        << mark({inTurn}, ratio <= 1.1) << "\n";
  }

  out << "\n3. Drawing through the Qt realisation, offscreen platform\n";
  if (!withDraw) {
    out << "   not measured: this build has no Qt realisation (platform_qt)\n";
  } else {
    const Row* paintBox = Find(PaintBoxDrawName);
    const Row* bare = Find(BareDrawName);
    // The two drawing rows are separate benchmarks, not timed in turn, so their ratio is the ratio
    // of their medians.
    const double p = median(paintBox), b = median(bare);
    out << "   a frame (fill, border, 576-point polyline) onto the paint box's image, beside a bare\n"
           "   QPainter drawing of the same on a QImage of the same size (target: ratio <= 1.20)\n";
    out << "   " << Cell("paint box", 11) << Cell("QPainter", 11) << Cell("ratio", 13) << "\n";
    out << "   " << Cell(Time(p), 11) << Cell(Time(b), 11) << Cell(Ratio(p, b), 13) << mark({paintBox, bare}, p / b <= 1.2) << "\n";
    out << "   from a click on a scroll bar arrow to the window repainted, clicks alternating between\n"
           "   the right and the left arrow (target: < 8 ms)\n";
    out << "   " << Cell("ColumnStep", 14) << Cell("time", 11) << "\n";
    for (const Mode& mode : Modes()) {
      const Row* repaint = Find(RepaintName(mode));
      const double t = median(repaint);
      // `t` is in nanoseconds: 8e6 ns is the 8 ms target.
      out << "   " << Cell(ModeLabel(mode), 14) << Cell(Time(t), 11) << mark({repaint}, t < 8e6) << "\n";
    }
  }

  out << "\n4. Peak resident size of viewer-script " << SteppingProgram().Name << " opening and stepping through a recording\n"
         "   (target: difference about 0, within 1 MiB)\n";
  out << "   " << Cell("64 MiB", 13) << Cell("2 GiB", 13) << Cell("difference", 13) << "\n";
  {
    const Row* small = Find(MemoryName(SmallFile));
    const Row* large = Find(MemoryName(LargeFile));
    const double s = counterMedian(small, PeakRssCounter);
    const double l = counterMedian(large, PeakRssCounter);
    // The counter is already in KiB, so the 1024 bound is 1 MiB. If either median is NaN, the
    // difference is NaN and prints as "-".
    auto kib = [](double v) { return std::isnan(v) ? std::string("-") : Grouped(std::llround(v)) + " KiB"; };
    out << "   " << Cell(kib(s), 13) << Cell(kib(l), 13) << Cell(kib(l - s), 13) << mark({small, large}, std::fabs(l - s) <= 1024)
        << "\n";
  }

  // Each line without the padding of its last cell.
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    // On a line of spaces only, npos + 1 wraps to 0 and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    destination << line << "\n";
  }
}

}  // namespace bench
