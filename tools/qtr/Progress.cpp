/*
 * Draws a one-line progress bar on standard error. Update checks the clock and passes at most one
 * call per interval on to Draw, which rebuilds the whole line from the start of the row. Finish,
 * also run by the destructor, blanks whatever was drawn and turns drawing off for good.
 */
#include "tools/qtr/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qtr {
namespace {

constexpr auto FirstDraw = std::chrono::milliseconds(500);
constexpr auto Redraw = std::chrono::milliseconds(100);
constexpr int DefaultColumns = 80;
constexpr int BarWidthMost = 50;

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return DefaultColumns;
}

}  // namespace

Progress::Progress(std::string label, int64_t total, bool wanted)
    : label_(std::move(label)), total_(std::max<int64_t>(total, 1)), enabled_(wanted) {
  if (enabled_) {
    start_ = Clock::now();
    next_ = start_ + FirstDraw;
  }
}

bool Progress::WantedOnStandardError(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

void Progress::Update(int64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + Redraw;
  Draw(done);
}

void Progress::Draw(int64_t done) {
  // Done beyond total shows 100 and a negative done shows 0; for example, 420 of 1000 gives 42.
  const int percent = static_cast<int>(std::clamp<int64_t>(done * 100 / total_, 0, 100));
  // "label [#####.....]  42%", kept one column short of the terminal so that it never wraps.
  const int columns = TerminalColumns();
  // The 8 is " [" plus "]" plus " 100%". With 80 columns and label "export" this gives
  // 80-1-6-8=65, capped at 50.
  const int room = columns - 1 - static_cast<int>(label_.size()) - 8;
  const int bar = std::min(room, BarWidthMost);
  std::string line = "\r" + label_;
  // If fewer than 10 columns are left, the bar is dropped and only the label and percentage are
  // shown.
  if (bar >= 10) {
    const int filled = bar * percent / 100;
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(bar - filled), '.') + "]";
  }
  char number[8];
  std::snprintf(number, sizeof number, " %3d%%", percent);
  line += number;
  // The leading carriage return is not counted, so Finish blanks exactly the visible characters.
  width_ = static_cast<int>(line.size()) - 1;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::Finish() {
  if (drawn_) {
    // Blanked with spaces rather than an escape sequence: right on any terminal.
    std::fprintf(stderr, "\r%*s\r", width_, "");
    std::fflush(stderr);
    drawn_ = false;
  }
  enabled_ = false;
}

}  // namespace qtr
