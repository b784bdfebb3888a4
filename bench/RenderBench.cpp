// Row 1: RenderFrame per mode against a canvas that drops the frame, beside the floor: the same
// bytes from the same position read with one fread into one buffer, on a stream opened the way
// the viewers open a recording (RecordingStream::Open, with its buffer). The two are timed in
// turn within each repetition (RenderFloorRow). Beside them, the same one fread on a stream from
// a bare fopen, with stdio's own buffer, and the frame's bytes read in ReadChunk pieces on the
// viewers' stream with nothing else done. Every frame starts with a seek, as every navigation
// step does, and the rows go round four places of the recording, so that no frame is served
// from what the stream buffered for the one before.
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchRows.h"
#include "bench/BenchViewers.h"
#include "recording/RecordingFormat.h"

namespace bench {
namespace {

// One frame of the floor: a seek to `start`, then one fread of the frame's bytes; whether all came.
bool ReadFloorFrame(std::FILE* file, int32_t start, std::vector<unsigned char>& buffer) {
  std::fseek(file, start, SEEK_SET);
  const bool complete = std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size();
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
  return complete;
}

// RenderFrame and the floor timed in turn (TimeInTurn), a batch of frames of each. The speed of
// these machines changes from minute to minute (the same floor took 2.7 us and 4.3 us within an
// hour); timed as two rows, each in its own minutes, the two sides were compared at different
// speeds. Both sides go round the same frame starts.
void RenderFloorRow(benchmark::State& run, const Mode& mode, const std::string& path) {
  recording::ViewerState state = recording::MakeViewerState(mode.ColumnStep);
  recording::FillFrameBorder(state, recording::ComputeBorderCoordinates(state));
  state.File = recording::RecordingStream::Open(path);
  const recording::RecordingStream floorFile = recording::RecordingStream::Open(path);
  if (state.File == nullptr || floorFile.get() == nullptr) {
    run.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  const std::array<int32_t, SpreadStarts> starts = SpreadFrameStarts(mode, path);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(BytesPerFrame(mode)));
  const int64_t framesPerBatch = std::max<int64_t>(1, InTurnBatchBytes / BytesPerFrame(mode));
  DiscardCanvas canvas;
  int64_t rendered = 0;
  bool complete = true;
  std::size_t renderNext = 0, floorNext = 0;
  auto renderBatch = [&] {
    rendered += framesPerBatch;
    return Timed([&] {
      for (int64_t i = 0; i < framesPerBatch; ++i, renderNext = (renderNext + 1) % SpreadStarts) {
        std::fseek(state.File, starts[renderNext], SEEK_SET);
        recording::RenderFrame(state, canvas, mode.ReadChunk);
      }
    });
  };
  auto floorBatch = [&] {
    return Timed([&] {
      for (int64_t i = 0; i < framesPerBatch; ++i, floorNext = (floorNext + 1) % SpreadStarts)
        complete = ReadFloorFrame(floorFile.get(), starts[floorNext], buffer) && complete;
    });
  };
  TimeInTurn(run, framesPerBatch, renderBatch, floorBatch);
  if (!complete) run.SkipWithError("the recording is too short for the frame");
  if (canvas.Fills != rendered) run.SkipWithError("a frame was not drawn");
}

// The floor's one fread on a stream from a bare fopen, with stdio's own buffer.
void PlainFloorRow(benchmark::State& run, const Mode& mode, const std::string& path) {
  const recording::RecordingStream file(std::fopen(path.c_str(), "rb"));
  if (file.get() == nullptr) {
    run.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  const std::array<int32_t, SpreadStarts> starts = SpreadFrameStarts(mode, path);
  std::size_t next = 0;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(BytesPerFrame(mode)));
  bool complete = true;
  while (run.KeepRunning()) {
    complete = ReadFloorFrame(file.get(), starts[next], buffer) && complete;
    next = (next + 1) % SpreadStarts;
  }
  if (!complete) run.SkipWithError("the recording is too short for the frame");
  run.SetBytesProcessed(run.iterations() * BytesPerFrame(mode));
}

// The frame's bytes read as RenderFrame reads them, in ReadChunk pieces into one chunk buffer,
// and nothing else: what RenderFrame costs without its columns and its drawing.
void ChunkedRow(benchmark::State& run, const Mode& mode, const std::string& path) {
  const recording::RecordingStream file = recording::RecordingStream::Open(path);
  if (file.get() == nullptr) {
    run.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  const std::array<int32_t, SpreadStarts> starts = SpreadFrameStarts(mode, path);
  std::size_t next = 0;
  const auto chunkSize = static_cast<std::size_t>(mode.ReadChunk);
  const int64_t passes = BytesPerFrame(mode) / mode.ReadChunk;
  std::array<unsigned char, recording::MaxReadChunk> chunk{};
  bool complete = true;
  while (run.KeepRunning()) {
    std::fseek(file.get(), starts[next], SEEK_SET);
    next = (next + 1) % SpreadStarts;
    for (int64_t pass = 0; pass < passes; ++pass) {
      complete = std::fread(chunk.data(), 1, chunkSize, file.get()) == chunkSize && complete;
      benchmark::DoNotOptimize(chunk.data());
      benchmark::ClobberMemory();
    }
  }
  if (!complete) run.SkipWithError("the recording is too short for the frame");
  run.SetBytesProcessed(run.iterations() * BytesPerFrame(mode));
}

}  // namespace

void RegisterRenderRows(const Inputs& inputs, const RowSettings& settings) {
  const std::string path = inputs.Small;
  for (const Mode& mode : Modes()) {
    Configure(AddRow(RenderFloorName(mode), [=](benchmark::State& run) { RenderFloorRow(run, mode, path); }), settings);
    Configure(AddRow(PlainFloorName(mode), [=](benchmark::State& run) { PlainFloorRow(run, mode, path); }), settings);
    Configure(AddRow(ChunkedName(mode), [=](benchmark::State& run) { ChunkedRow(run, mode, path); }), settings);
  }
}

}  // namespace bench
