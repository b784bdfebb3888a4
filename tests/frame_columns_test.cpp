// The column codes of the frame renderer, each against the plain arithmetic of one column:
// every sample word (so every level 0..8191 with every value of its three low bits), the rests of
// a round of eight columns, steps from adjacent words to one word per chunk, baselines far below
// and above the levels, and a divisor other than 10. The samples sit in a buffer that ends with
// the last column's word, so that a read past it fails the sanitizer build. A code this
// processor cannot run is skipped, saying so.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/FrameColumns.h"
#include "recording/ViewerState.h"

namespace {

using recording::ColumnCode;
using recording::Point;
using recording::ViewerState;

struct Columns {
  std::vector<unsigned char> Bytes;  // the words of `Count` columns `Step` bytes apart, and no more
  std::size_t Step = 2;
  int32_t Count = 0;

  void SetWord(int32_t column, uint16_t word) {
    Bytes[static_cast<std::size_t>(column) * Step] = static_cast<unsigned char>(word >> 8);
    Bytes[static_cast<std::size_t>(column) * Step + 1] = static_cast<unsigned char>(word & 0xFF);
  }
};

Columns MakeColumns(std::size_t step, int32_t count) {
  Columns columns;
  columns.Step = step;
  columns.Count = count;
  columns.Bytes.resize(count == 0 ? 0 : static_cast<std::size_t>(count - 1) * step + 2);
  uint32_t seed = 12345U + static_cast<uint32_t>(step) * 7919U + static_cast<uint32_t>(count);
  for (unsigned char& byte : columns.Bytes) {
    seed = seed * 1664525U + 1013904223U;
    byte = static_cast<unsigned char>(seed >> 24);
  }
  return columns;
}

// A column's point as the viewer defines it: level = word >> 3, y = baseline minus the level
// divided by LevelDivisor in single precision, truncated.
std::vector<Point> Expected(const Columns& columns, int32_t left, const ViewerState& state) {
  std::vector<Point> points;
  for (int32_t k = 0; k < columns.Count; ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * columns.Step;
    const int32_t level = ((columns.Bytes[at] << 8) | columns.Bytes[at + 1]) >> 3;
    points.push_back({left + k, state.PlotBaseline + state.LevelOffset - static_cast<int32_t>(static_cast<float>(level) / state.LevelDivisor)});
  }
  return points;
}

std::vector<Point> Computed(ColumnCode code, const Columns& columns, int32_t left, const ViewerState& state) {
  std::vector<Point> points(static_cast<std::size_t>(columns.Count));
  recording::ComputeColumns(code, columns.Bytes.data(), columns.Step, columns.Count, points.data(), left, state);
  return points;
}

class ColumnCodes : public testing::TestWithParam<ColumnCode> {
 protected:
  void SetUp() override {
    if (!recording::ColumnCodeAvailable(GetParam())) GTEST_SKIP() << "this processor cannot run the code";
  }
};

TEST_P(ColumnCodes, EveryWordGivesItsPoint) {
  for (const std::size_t step : {std::size_t{2}, std::size_t{20}}) {
    SCOPED_TRACE("step " + std::to_string(step));
    Columns columns = MakeColumns(step, 65536);
    for (int32_t word = 0; word < 65536; ++word) columns.SetWord(word, static_cast<uint16_t>(word));
    const ViewerState state = recording::MakeViewerState(static_cast<int32_t>(step));
    EXPECT_EQ(Computed(GetParam(), columns, 3, state), Expected(columns, 3, state));
  }
}

TEST_P(ColumnCodes, StepsCountsBaselinesAndDivisors) {
  struct Row {
    int32_t LevelOffset;
    float Divisor;
  };
  const Row rows[] = {{0, 10.0F}, {-5000, 10.0F}, {100000, 10.0F}, {0, 7.5F}};
  for (const std::size_t step : {2, 4, 20, 306, 614, 9186})
    for (const int32_t count : {0, 1, 7, 8, 9, 15, 16, 17, 135, 441, 576})
      for (const Row& row : rows)
        for (const int32_t left : {0, 3, 444}) {
          SCOPED_TRACE("step " + std::to_string(step) + ", count " + std::to_string(count) + ", offset " + std::to_string(row.LevelOffset) +
                       ", divisor " + std::to_string(row.Divisor) + ", left " + std::to_string(left));
          ViewerState state = recording::MakeViewerState(static_cast<int32_t>(step));
          state.LevelOffset = row.LevelOffset;
          state.LevelDivisor = row.Divisor;
          const Columns columns = MakeColumns(step, count);
          ASSERT_EQ(Computed(GetParam(), columns, left, state), Expected(columns, left, state));
        }
}

INSTANTIATE_TEST_SUITE_P(Codes, ColumnCodes, testing::Values(ColumnCode::Portable, ColumnCode::Avx2),
                         [](const testing::TestParamInfo<ColumnCode>& info) { return info.param == ColumnCode::Avx2 ? "Avx2" : "Portable"; });

}  // namespace
