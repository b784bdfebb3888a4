// The control models where a mistake would not show in the viewers' scripts: a colour set
// through the base control reaching the paint box's canvas, and the programs' form pointers
// cleared when the forms are destroyed.
#include <gtest/gtest.h>

#include "calvora/CalvoraAbout1.h"
#include "calvora/CalvoraUnit1.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Headless.h"
#include "programs/ProgramRegistry.h"
#include "vespira/AboutVespira1.h"
#include "vespira/VespiraUnit1.h"

namespace {

TEST(PaintBox, ColourSetThroughTheControlIsTheCanvasBrush) {
  platform::Form form("Form");
  platform::PaintBox box("PB1", &form);
  platform::CanvasRecorder recorder;
  box.Canvas.Sink = &recorder;
  for (const platform::Color color : {platform::Color{0x123456}, platform::clWhite}) {
    platform::Control& control = box;
    control.SetColor(color);
    box.Canvas.FillRect({0, 0, 10, 10});
    EXPECT_EQ(box.GetColor(), color);
    ASSERT_FALSE(recorder.Ops.empty());
    EXPECT_EQ(recorder.Ops.back().Color, color);
  }
}

// Each program's global form pointers: set while its forms exist, null once they are destroyed.
TEST(ProgramForms, PointersAreClearedWhenTheFormsAreDestroyed) {
  struct Row {
    const char* Program;
    std::vector<const void*> (*Pointers)();
  };
  const Row rows[] = {
      {"calvora", [] { return std::vector<const void*>{calvora::Calvora, calvora::AboutBox}; }},
      {"vespira", [] { return std::vector<const void*>{vespira::Vespira, vespira::AboutBox}; }},
  };
  ASSERT_EQ(std::size(rows), programs::Programs().size());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Program);
    const platform::Program* program = programs::FindProgram(r.Program);
    ASSERT_NE(program, nullptr);
    program->CreateForms();
    for (const void* pointer : r.Pointers()) EXPECT_NE(pointer, nullptr);
    platform::Application().DestroyForms();
    for (const void* pointer : r.Pointers()) EXPECT_EQ(pointer, nullptr);
  }
}

}  // namespace
