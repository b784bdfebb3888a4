// A progress bar on standard error for a long job of qtr. It appears only where a person can see
// it (standard error is a terminal, and --quiet was not given), only once the job has run for
// half a second, so that quick jobs print nothing, and is redrawn at most ten times a second.
// When the job ends the line is blanked, so that what follows starts on a clean line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qtr {

class Progress {
 public:
  // `label` starts the line ("export"); `total` is the amount of work in any unit.
  Progress(std::string label, int64_t total, bool wanted);
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // True where the bar may appear: standard error is a terminal and `quiet` is false.
  static bool WantedOnStandardError(bool quiet);

  // `done` of `total` units are done. Cheap: one look at the clock.
  void Update(int64_t done);
  // Blanks the bar if it was drawn; nothing more is drawn after it.
  void Finish();

 private:
  void Draw(int64_t done);

  using Clock = std::chrono::steady_clock;
  std::string label_;
  int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  int width_ = 0;  // characters of the line last drawn
  Clock::time_point start_;
  Clock::time_point next_;  // no drawing before this moment
};

}  // namespace qtr
