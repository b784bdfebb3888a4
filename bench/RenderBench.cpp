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
#include <chrono>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchRows.h"
#include "bench/BenchViewers.h"
#include "recording/RecordingFormat.h"

namespace bench {
namespace {

// The bytes of one batch of RenderFloorRow: about a millisecond of reading a frame at a time.
constexpr int64_t BatchBytes = int64_t{4} << 20;

// One frame of the floor: a seek to `start`, then one fread of the frame's bytes; whether all came.
bool ReadFloorFrame(std::FILE* file, int32_t start, std::vector<unsigned char>& buffer) {
  std::fseek(file, start, SEEK_SET);
  const bool complete = std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size();
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
  return complete;
}

// RenderFrame and the floor timed in turn, a batch of frames of each (about a millisecond's
// worth, at least one frame), which goes first changing from batch to batch. The speed of these
// machines changes from minute to minute (the same floor took 2.7 us and 4.3 us within an hour);
// timed as two rows, each in its own minutes, the two sides were compared at different speeds.
// Each repetition reports both sides' time per frame and their ratio, each summed over its
// batches.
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
  const int64_t framesPerBatch = std::max<int64_t>(1, BatchBytes / BytesPerFrame(mode));
  DiscardCanvas canvas;
  bool complete = true;
  std::size_t next = 0;
  std::chrono::steady_clock::duration renderTime{}, floorTime{};
  int64_t frames = 0;
  auto renderBatch = [&] {
    const auto begin = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < framesPerBatch; ++i) {
      std::fseek(state.File, starts[(next + static_cast<std::size_t>(i)) % SpreadStarts], SEEK_SET);
      recording::RenderFrame(state, canvas, mode.ReadChunk);
    }
    renderTime += std::chrono::steady_clock::now() - begin;
  };
  auto floorBatch = [&] {
    const auto begin = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < framesPerBatch; ++i)
      complete = ReadFloorFrame(floorFile.get(), starts[(next + static_cast<std::size_t>(i)) % SpreadStarts], buffer) && complete;
    floorTime += std::chrono::steady_clock::now() - begin;
  };
  bool renderFirst = true;
  while (run.KeepRunning()) {
    if (renderFirst) {
      renderBatch();
      floorBatch();
    } else {
      floorBatch();
      renderBatch();
    }
    renderFirst = !renderFirst;
    next = (next + static_cast<std::size_t>(framesPerBatch)) % SpreadStarts;
    frames += framesPerBatch;
  }
  if (!complete) run.SkipWithError("the recording is too short for the frame");
  if (canvas.Fills != frames) run.SkipWithError("a frame was not drawn");
  if (frames == 0) return;
  const auto perFrame = [&](std::chrono::steady_clock::duration total) {
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(frames);
  };
  run.counters[RenderCounter] = perFrame(renderTime);
  run.counters[FloorCounter] = perFrame(floorTime);
  run.counters[RatioCounter] = perFrame(renderTime) / perFrame(floorTime);
  run.SetBytesProcessed(2 * frames * BytesPerFrame(mode));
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
