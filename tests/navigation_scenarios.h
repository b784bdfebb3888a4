// Helpers of the navigation tests. What a frame must show, worked out from a recording's bytes
// by the rules of the render loop and written without the renderer: one read of ReadChunk
// bytes per pass into a buffer that starts zero-filled, columns at p = 0, ColumnStep, ...
// inside each chunk, the loop ending after the pass whose read came back short, a frame whose
// last columns come from the stale rest of the buffer. And scenarios: short scripts of user
// actions with the frames, stream position, thumb and time index the last action must leave,
// each run as a named row of a parametrized test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

namespace nav_test {

using recording::Point;

using testing_support::ImageOf;
using testing_support::RowNamed;
using testing_support::RecordingImage;
using testing_support::WriteSparseRecording;

struct ExpectedFrame {
  bool Drawn = false;
  std::vector<Point> Points;  // 576 when drawn
  int64_t StreamAfter = 0;    // where the last read left the stream
};

inline ExpectedFrame FrameFrom(const RecordingImage& image, int64_t start, int32_t readChunk, int32_t columnStep) {
  ExpectedFrame frame;
  std::vector<unsigned char> chunk(static_cast<std::size_t>(readChunk), 0);
  int64_t pos = start;
  int column = 0;
  bool endOfFile = false;
  while (!endOfFile && !frame.Drawn) {
    const int64_t got = image.Read(pos, readChunk, chunk.data());
    pos += got;
    endOfFile = got < readChunk;
    for (int32_t p = 0; p < readChunk; p += columnStep, ++column) {
      const int level = chunk[static_cast<std::size_t>(p)] * 32 + chunk[static_cast<std::size_t>(p) + 1] / 8;
      if (column < 576) frame.Points.push_back({2 + column, 412 - level / 10});
    }
    frame.Drawn = column >= 576;
  }
  if (!frame.Drawn) frame.Points.clear();
  frame.StreamAfter = pos;
  return frame;
}

// The frames (576-point polylines) an action drew, in order.
inline std::vector<std::vector<Point>> FramesDrawn(const viewer_script::Snapshot& snapshot) {
  std::vector<std::vector<Point>> frames;
  for (const platform::CanvasOp& op : snapshot.Canvas)
    if (op.Op == platform::CanvasOp::Kind::Polyline && op.Points.size() == 576) frames.push_back(op.Points);
  return frames;
}

// Whether `points` is the frame drawn from `start`; a failure names the first column that
// differs.
inline ::testing::AssertionResult FrameStartsAt(const std::vector<Point>& points, const RecordingImage& image,
                                                int64_t start, int32_t readChunk, int32_t columnStep) {
  const ExpectedFrame expected = FrameFrom(image, start, readChunk, columnStep);
  if (!expected.Drawn) return ::testing::AssertionFailure() << "no frame can be drawn from " << start;
  if (points.size() != 576) return ::testing::AssertionFailure() << "no frame was drawn (expected one from " << start << ")";
  for (std::size_t c = 0; c < 576; ++c)
    if (!(points[c] == expected.Points[c]))
      return ::testing::AssertionFailure() << "frame from " << start << " at step " << columnStep << ": column " << c
                                           << " is (" << points[c].x << "," << points[c].y << "), expected ("
                                           << expected.Points[c].x << "," << expected.Points[c].y << ")";
  return ::testing::AssertionSuccess();
}

using Labels = std::array<std::string, 3>;  // Calvora's time index: minutes, seconds, milliseconds

inline Labels TimeIndexOf(const viewer_script::Snapshot& snap) {
  return {snap.Labels.at(0).second, snap.Labels.at(1).second, snap.Labels.at(2).second};
}

struct Outcome {
  Outcome(std::vector<int64_t> frames, int64_t pos, int32_t thumb, Labels timeIndex = {}, bool pending = false)
      : Frames(std::move(frames)), Pos(pos), Thumb(thumb), TimeIndex(std::move(timeIndex)), Pending(pending) {}
  std::vector<int64_t> Frames;  // starts of the frames the last action drew, in order
  int64_t Pos;                  // the stream position it left
  int32_t Thumb;
  Labels TimeIndex;  // Calvora only; not checked when left empty
  bool Pending;      // ScrollPending
};

struct Scenario {
  std::string Name;
  std::vector<std::string> Lines;  // "open" opens the scenario's recording
  Outcome Expect;
};

// Where a scenario's recording comes from: the shared default recording of `Size` bytes, or a
// sparse file of that size with the test pattern only over `Windows`.
struct RecordingSource {
  RecordingSource(int64_t size, std::vector<std::pair<int64_t, int64_t>> windows = {})  // NOLINT(google-explicit-constructor)
      : Size(size), Windows(std::move(windows)) {}
  int64_t Size;
  std::vector<std::pair<int64_t, int64_t>> Windows;  // empty: the whole default recording
};

// The recording of a source, made once per test program: its path and its bytes.
inline const std::pair<std::string, RecordingImage>& PreparedRecording(const RecordingSource& source) {
  static const testing_support::TempFolder folder;
  static std::map<std::pair<int64_t, std::vector<std::pair<int64_t, int64_t>>>, std::pair<std::string, RecordingImage>> made;
  const auto key = std::make_pair(source.Size, source.Windows);
  if (const auto found = made.find(key); found != made.end()) return found->second;
  std::pair<std::string, RecordingImage> prepared;
  if (source.Windows.empty()) {
    const testing_support::TestRecording& shared = testing_support::SharedRecording(source.Size);
    prepared = {shared.Path, shared.Image()};
  } else {
    prepared.first = folder.File("sparse-" + std::to_string(made.size()) + ".qtr");
    prepared.second = WriteSparseRecording(prepared.first, source.Size, source.Windows);
  }
  return made.emplace(key, std::move(prepared)).first->second;
}

// One named row of a scenario table: a program of the registry, its recording, one scenario.
struct ScenarioRow {
  std::string Name;
  std::string Program;
  RecordingSource File;
  Scenario Run;
};

inline void PrintTo(const ScenarioRow& row, std::ostream* out) { *out << row.Program << ": " << row.Name; }

// The rows of scenarios that all run `program` on one recording, each named by its scenario
// after `prefix`.
inline std::vector<ScenarioRow> ScenarioRows(const std::string& program, const RecordingSource& file,
                                             const std::vector<Scenario>& scenarios, const std::string& prefix = "") {
  std::vector<ScenarioRow> rows;
  for (const Scenario& s : scenarios) rows.push_back({prefix + s.Name, program, file, s});
  return rows;
}

// The rows of several tables in one list.
inline std::vector<ScenarioRow> Joined(const std::vector<std::vector<ScenarioRow>>& tables) {
  std::vector<ScenarioRow> rows;
  for (const auto& table : tables) rows.insert(rows.end(), table.begin(), table.end());
  return rows;
}

// Runs the row's scenario in a fresh session of its program on its recording and checks what
// the last action left. Frames are compared at the step in force after that action.
inline void RunScenario(const ScenarioRow& row) {
  const auto& [path, image] = PreparedRecording(row.File);
  const platform::Program& program = testing_support::ProgramNamed(row.Program);
  const Scenario& s = row.Run;
  testing_support::Viewer viewer(program);
  viewer_script::Snapshot snap;
  for (const std::string& line : s.Lines) snap = viewer.Do(line == "open" ? "open " + path : line);
  const auto frames = FramesDrawn(snap);
  ASSERT_EQ(frames.size(), s.Expect.Frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_TRUE(FrameStartsAt(frames[i], image, s.Expect.Frames[i], program.ReadChunk, snap.State.ColumnStep));
  EXPECT_EQ(snap.Pos, s.Expect.Pos);
  EXPECT_EQ(snap.Thumb, s.Expect.Thumb);
  if (!s.Expect.TimeIndex[0].empty()) {
    EXPECT_EQ(TimeIndexOf(snap), s.Expect.TimeIndex);
  }
  EXPECT_EQ(snap.State.ScrollPending, s.Expect.Pending);
}

// The scenario rows of a test program: each instantiation names its table,
// INSTANTIATE_TEST_SUITE_P(Table, NavigationScenario, testing::ValuesIn(rows), RowNamed()).
class NavigationScenario : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(NavigationScenario, LastActionLeaves) { RunScenario(GetParam()); }

// Test programs that use the helpers above without scenario rows.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NavigationScenario);

}  // namespace nav_test
