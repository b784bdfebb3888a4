// RenderFrame reads several chunks at a time; what it shows must be exactly what reading one
// chunk per pass gives. A plain model of the chunked reading (one fread of ReadChunk bytes per
// pass into one zero-filled chunk buffer) runs beside it on the same bytes, and the two must
// agree on the frame, the after-draw action, the end-of-file indicator and the stream position,
// at the places where reads of several chunks could differ: a stream ending in each chunk of a
// read, at a read's boundary, and a frame that takes more reads than one.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "recording/FrameRenderer.h"
#include "recording/ViewerState.h"
#include "tests/support/TestRecordings.h"

namespace {

using recording::Point;
using recording::ViewerState;

struct Drawn {
  bool FrameDrawn = false;
  std::vector<std::vector<Point>> Polylines;  // border and frame, in order
  int Clears = 0;
  int AfterDraws = 0;
  bool Eof = false;
  long Position = 0;
};

class Log final : public recording::FrameCanvas {
 public:
  explicit Log(Drawn& out) : out_(out) {}
  void ClearPaintBox() override { ++out_.Clears; }
  void DrawPolyline(std::span<const Point> points) override { out_.Polylines.emplace_back(points.begin(), points.end()); }

 private:
  Drawn& out_;
};

// The chunked reading as the viewers always did it: one ReadChunk read per pass.
Drawn ChunkedModel(const std::vector<unsigned char>& bytes, long start, int32_t ReadChunk, int32_t ColumnStep,
                   const recording::FrameBorder& border) {
  Drawn out;
  std::size_t position = static_cast<std::size_t>(start);
  std::vector<unsigned char> chunk(static_cast<std::size_t>(ReadChunk), 0);
  std::vector<Point> points;
  int32_t column = 0;
  bool eof = false;
  while (!eof && !out.FrameDrawn) {
    const std::size_t available = position < bytes.size() ? bytes.size() - position : 0;
    const std::size_t got = std::min(available, chunk.size());
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(position, bytes.size())), got, chunk.begin());
    position += got;
    eof = got < chunk.size();
    for (int32_t p = 0; p < ReadChunk; p += ColumnStep) {
      const int32_t level = chunk[static_cast<std::size_t>(p)] * 32 + chunk[static_cast<std::size_t>(p) + 1] / 8;
      if (column < recording::FrameColumns) points.push_back({2 + column, 412 - level / 10});
      ++column;
    }
    if (column >= recording::FrameColumns) {
      ++out.Clears;
      out.Polylines.emplace_back(border.begin(), border.end());
      out.Polylines.push_back(points);
      ++out.AfterDraws;
      out.FrameDrawn = true;
    }
  }
  out.Eof = eof;
  out.Position = static_cast<long>(position);
  return out;
}

Drawn Rendered(const std::vector<unsigned char>& bytes, long start, int32_t ReadChunk, int32_t ColumnStep, ViewerState& state) {
  state.ColumnStep = ColumnStep;
  state.File = testing_support::StreamOf(bytes);
  std::fseek(state.File, start, SEEK_SET);
  Drawn out;
  Log log(out);
  auto afterDraw = [&] { ++out.AfterDraws; };
  out.FrameDrawn = recording::RenderFrame(state, log, ReadChunk, afterDraw);
  out.Eof = std::feof(state.File) != 0;
  out.Position = std::ftell(state.File);
  return out;
}

struct Row {
  std::string Name;
  int32_t ReadChunk;
  int32_t ColumnStep;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class ReadsOfSeveralChunks : public testing::TestWithParam<Row> {};

// For each mode, streams that end at every kind of place: before the frame, in each chunk of
// the frame's first and last read, exactly at a read's boundary, and long enough for a frame.
TEST_P(ReadsOfSeveralChunks, ShowWhatOneChunkPerPassShows) {
  const Row& row = GetParam();
  ViewerState state = recording::MakeViewerState(row.ColumnStep);
  recording::FillFrameBorder(state, recording::ComputeBorderCoordinates(state));
  const auto chunk = static_cast<std::size_t>(row.ReadChunk);
  const std::size_t columnsPerPass = (chunk + static_cast<std::size_t>(row.ColumnStep) - 1) / static_cast<std::size_t>(row.ColumnStep);
  const std::size_t passes = (recording::FrameColumns + columnsPerPass - 1) / columnsPerPass;
  const std::size_t perRead = recording::ReadBlockSize / chunk;

  std::mt19937 random(static_cast<unsigned>(row.ReadChunk * 7 + row.ColumnStep));
  std::vector<std::size_t> sizes = {0, 1, 2, chunk - 1, chunk, chunk + 1, passes * chunk - 1, passes * chunk, passes * chunk + 1,
                                    (passes - 1) * chunk, (passes - 1) * chunk + 1, 2 * passes * chunk};
  const std::size_t reads = (passes + perRead - 1) / perRead;
  for (const std::size_t boundary : {std::size_t{1}, std::size_t{2}, reads - 1})  // around the ends of reads
    for (const std::size_t delta : {std::size_t{0}, std::size_t{1}, std::size_t{2}, chunk - 1})
      if (boundary >= 1 && boundary < reads) sizes.push_back(boundary * perRead * chunk + delta);
  for (int i = 0; i < 6; ++i) sizes.push_back(std::uniform_int_distribution<std::size_t>(0, 2 * passes * chunk)(random));

  for (const std::size_t size : sizes) {
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    for (const long start : {0L, 92L}) {
      SCOPED_TRACE("stream of " + std::to_string(size) + " bytes from " + std::to_string(start));
      const Drawn expected = ChunkedModel(bytes, start, row.ReadChunk, row.ColumnStep, state.Border);
      const Drawn got = Rendered(bytes, start, row.ReadChunk, row.ColumnStep, state);
      EXPECT_EQ(got.FrameDrawn, expected.FrameDrawn);
      EXPECT_EQ(got.Clears, expected.Clears);
      EXPECT_EQ(got.AfterDraws, expected.AfterDraws);
      EXPECT_EQ(got.Eof, expected.Eof);
      EXPECT_EQ(got.Position, expected.Position);
      ASSERT_EQ(got.Polylines, expected.Polylines);
    }
  }
}

// The viewers' modes, and two made so that a frame needs one pass more than a read holds: the
// last pass's short read then follows a read boundary and must take the stale bytes of the
// chunk read just before it, in the previous read.
INSTANTIATE_TEST_SUITE_P(Modes, ReadsOfSeveralChunks,
                         testing::Values(Row{"Calvora60s", 8802, 9186}, Row{"Calvora2s", 8802, 306}, Row{"Calvora0131s", 8802, 20},
                                         Row{"Calvora0013s", 8802, 2}, Row{"Vespira4s", 8820, 614},
                                         Row{"OnePassPastARead", 16384, 482}, Row{"OneColumnPerPass", 16384, 16384}),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.Name; });

}  // namespace
