// The viewing modes, the canvases that drop what they are given, and the headless viewer the
// navigation rows step through.
#include "bench/BenchViewers.h"

#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <cctype>
#include <stdexcept>

#include "platform/Application.h"
#include "programs/ProgramRegistry.h"
#include "recording/Navigation.h"
#include "recording/RecordingFormat.h"

namespace bench {

// Built once, on the first call, and kept for the rest of the program, so the references handed
// out stay valid. There is one mode for each row of each program's TimesPerFrame, and every mode
// of a program shares that program's ReadChunk.
const std::vector<Mode>& Modes() {
  static const std::vector<Mode> modes = [] {
    std::vector<Mode> all;
    for (const platform::Program* program : programs::Programs())
      for (std::size_t time = 0; time < program->TimesPerFrame.size(); ++time) {
        const int32_t step = program->TimesPerFrame[time].ColumnStep;
        all.push_back({std::to_string(step), program, time, step, program->ReadChunk});
      }
    return all;
  }();
  return modes;
}

// Matches the program by address and its InitialTime by row index; a program whose initial row has
// no mode throws.
const Mode& InitialMode(const platform::Program& program) {
  for (const Mode& mode : Modes())
    if (mode.Viewer == &program && mode.Time == program.InitialTime) return mode;
  throw std::logic_error("no initial mode of " + std::string(program.Name));
}

std::string ProgramLabel(const platform::Program& program) {
  std::string label(program.Name);
  // Only the first letter is raised; the rest of the name is kept as it is.
  if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  return label;
}

const platform::Program& SteppingProgram() {
  for (const platform::Program* program : programs::Programs())
    if (program->HasTimeChoice()) return *program;
  // When no program offers a choice of time, the first registered program is used.
  return *programs::Programs().front();
}

int64_t BytesPerFrame(const Mode& mode) {
  // Rounds both divisions up. For example, with ReadChunk 4096 and ColumnStep 100, one chunk
  // covers 41 columns; 576 columns then need 15 chunks (14 would cover only 574), which is 61,440
  // bytes.
  const int64_t columnsPerPass = (int64_t{mode.ReadChunk} + mode.ColumnStep - 1) / mode.ColumnStep;
  const int64_t passes = (recording::FrameColumns + columnsPerPass - 1) / columnsPerPass;
  return passes * mode.ReadChunk;
}

std::array<int32_t, SpreadStarts> SpreadFrameStarts(const Mode& mode, const std::string& path) {
  std::array<int32_t, SpreadStarts> starts{};
  struct stat st {};
  // A file that cannot be stat'ed gives four zero starts.
  if (::stat(path.c_str(), &st) != 0) return starts;
  const int32_t max = mode.Viewer->ScrollMax;
  // Frames are placed only before the recording's tail, between the header and the end of the
  // data.
  const auto dataEnd = static_cast<int32_t>(st.st_size - recording::TailSize);
  const int32_t span = mode.ColumnStep * recording::FrameColumns;
  const int32_t percent[SpreadStarts] = {15, 35, 60, 85};
  for (std::size_t i = 0; i < SpreadStarts; ++i)
    starts[i] = recording::CommitFrameStart(max * percent[i] / 100, max, recording::HeaderSize, dataEnd, span);
  return starts;
}

// Counting the fills shows how many frames the renderer cleared for.
void DiscardCanvas::ClearPaintBox() { ++Fills; }

void DiscardCanvas::DrawPolyline(std::span<const recording::Point> points) {
  // Keeps the compiler from treating the frame's points as unused and dropping the work that
  // produced them.
  benchmark::DoNotOptimize(points.data());
  benchmark::ClobberMemory();
}

void DiscardSink::FillRect(const platform::Rect& rect, platform::Color brush) {
  benchmark::DoNotOptimize(rect);
  benchmark::DoNotOptimize(brush);
  ++Fills;
}

void DiscardSink::Polyline(std::span<const recording::Point> points, platform::Color pen) {
  benchmark::DoNotOptimize(points.data());
  benchmark::DoNotOptimize(pen);
  benchmark::ClobberMemory();
}

HeadlessViewer::HeadlessViewer(const Mode& mode, const std::string& path, platform::CanvasSink& sink)
    : forms_(*mode.Viewer), view_(forms_.View()), columnStep_(mode.ColumnStep) {
  // The sink is attached before Open so that the frame drawn on opening already goes to it. The
  // mode button is clicked after the recording is open, and at() throws for a Time beyond the
  // program's buttons.
  view_.PaintBox->Canvas.Sink = &sink;
  Open(path);
  if (mode.Viewer->HasTimeChoice()) view_.TimeButtons.at(mode.Time)->Click();
}

void HeadlessViewer::Open(const std::string& path) {
  // The answer is queued before the click so that the headless file dialog finds the path when
  // Open runs.
  forms_.Peer().DialogAnswers.push_back(path);
  view_.Open->Click();
}

std::string HeadlessViewer::Problem() const {
  // Checked in order: a reported exception first, then a file that did not open, then a step other
  // than the one asked for.
  if (!forms_.Peer().Exceptions.empty()) return "exception: " + forms_.Peer().Exceptions.front();
  if (view_.State->File == nullptr) return "the recording did not open: " + view_.State->FileName;
  if (view_.State->ColumnStep != columnStep_) return "the time per frame was not chosen";
  return {};
}

}  // namespace bench
