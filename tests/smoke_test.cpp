// A first end-to-end check through every program's headless window.
#include <gtest/gtest.h>

#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace testing_support;

class Smoke : public testing::TestWithParam<const platform::Program*> {};

TEST_P(Smoke, ProgramOpensAndDrawsTheFirstFrame) {
  Viewer viewer(*GetParam());
  // Every program opens the same shared one-minute file.
  const auto snap = viewer.Do("open " + SharedRecording(OneMinuteFileSize).Path);
  EXPECT_TRUE(snap.Open);
  // 576 points is one full frame. An empty result means no frame was drawn.
  EXPECT_EQ(FramePolyline(snap).size(), 576u);
}

// One row per registry program, named by its program name.
INSTANTIATE_TEST_SUITE_P(EachProgram, Smoke, testing::ValuesIn(AllPrograms()), ProgramRowName());
