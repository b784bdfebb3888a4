// What a screen reader finds in the main windows, read through Qt's accessibility interface:
// every control has a name and a description, the names say what each control is ("Recording
// frame", "Position in the recording", the time per frame buttons by their captions, the value
// labels with their group), the value labels and the status bar give what they show as their
// value, and the paint box gives the state of the frame on screen (Calvora's time index and time
// per frame) as its value and in its description.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <ostream>

#include "platform/Application.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;

namespace {

QAccessibleInterface* AccessibleOf(QtProgram& q, const std::string& component) {
  QWidget* widget = q.Window()->findChild<QWidget*>(QString::fromStdString(component));
  EXPECT_NE(widget, nullptr) << component;
  return widget == nullptr ? nullptr : QAccessible::queryAccessibleInterface(widget);
}

std::string Text(QAccessibleInterface* control, QAccessible::Text kind) { return control->text(kind).toStdString(); }

struct NamedControl {
  const char* Program;
  const char* Component;
  const char* Name;
  QAccessible::Role Role;
};

void PrintTo(const NamedControl& row, std::ostream* out) { *out << row.Program << " " << row.Component; }

const NamedControl NamedControls[] = {
    {"calvora", "PB1", "Recording frame", QAccessible::Chart},
    {"calvora", "ScrollBar1", "Position in the recording", QAccessible::ScrollBar},
    {"calvora", "RichEdit1", "Title line or message", QAccessible::EditableText},
    {"calvora", "StatusBar1", "File in use", QAccessible::StatusBar},
    {"calvora", "GroupBox1", "Time per Frame", QAccessible::Grouping},
    {"calvora", "RadioButton1", "60 Seconds", QAccessible::RadioButton},
    {"calvora", "RadioButton2", "2 Seconds", QAccessible::RadioButton},
    {"calvora", "RadioButton3", "0.131 Second", QAccessible::RadioButton},
    {"calvora", "RadioButton4", "0.013 Second", QAccessible::RadioButton},
    {"calvora", "GroupBox2", "Time Index", QAccessible::Grouping},
    {"calvora", "Label2", "Time index minutes", QAccessible::StaticText},
    {"calvora", "Label4", "Time index seconds", QAccessible::StaticText},
    {"calvora", "Label6", "Time index milliseconds", QAccessible::StaticText},
    {"calvora", "Thousandths", "milliseconds", QAccessible::StaticText},
    {"calvora", "GroupBox3", "Record Length Estimate", QAccessible::Grouping},
    {"calvora", "MinLabel", "Record length estimate minutes", QAccessible::StaticText},
    {"calvora", "SecLabel", "Record length estimate seconds", QAccessible::StaticText},
    {"vespira", "PB1", "Recording frame", QAccessible::Chart},
    {"vespira", "ScrollBar1", "Position in the recording", QAccessible::ScrollBar},
    {"vespira", "RichEdit1", "Time per frame and title line, or message", QAccessible::EditableText},
    {"vespira", "StatusBar1", "File in use", QAccessible::StatusBar},
};

class AccessibleName : public testing::TestWithParam<NamedControl> {};
class EveryControl : public testing::TestWithParam<const platform::Program*> {};

}  // namespace

TEST_P(AccessibleName, SaysWhatTheControlIs) {
  const NamedControl& row = GetParam();
  QtProgram q(row.Program);
  QAccessibleInterface* control = AccessibleOf(q, row.Component);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(Text(control, QAccessible::Name), row.Name);
  EXPECT_EQ(control->role(), row.Role);
}

INSTANTIATE_TEST_SUITE_P(MainWindows, AccessibleName, testing::ValuesIn(NamedControls), [](const auto& info) {
  return testing_support::RowName(std::string(info.param.Program) + " " + info.param.Component);
});

TEST_P(EveryControl, HasANameAndADescription) {
  QtProgram q(*GetParam());
  for (const platform::Control* control : q.MainForm().AllControls()) {
    SCOPED_TRACE(control->Name);
    QAccessibleInterface* accessible = AccessibleOf(q, control->Name);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(Text(accessible, QAccessible::Name).empty());
    EXPECT_FALSE(Text(accessible, QAccessible::Description).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(EachProgram, EveryControl, testing::ValuesIn(testing_support::AllPrograms()), testing_support::ProgramRowName());

// Calvora's paint box tells where the frame on screen starts and the time per frame, as the
// labels and buttons show them, after an open, a step and a new time per frame chosen through
// the button's accessible action; the value labels give their numbers, the scroll bar its place.
TEST(AccessibleState, CalvorasFrameTellsTheTimeIndexAndTheTimePerFrame) {
  const std::string& path = testing_support::SharedRecording(testing_support::OneMinuteFileSize).Path;
  QtProgram q("calvora");
  QAccessibleInterface* frame = AccessibleOf(q, "PB1");
  ASSERT_NE(frame, nullptr);
  const std::string description = "The signal of the open recording, one frame at a time, inside a border.";
  auto label = [&q](const char* name) { return q.Window()->findChild<QLabel*>(name)->text().toStdString(); };
  auto expectState = [&](const std::string& timePerFrame) {
    const std::string state = "Time index minutes: " + label("Label2") + "; Time index seconds: " + label("Label4") +
                              "; Time index milliseconds: " + label("Label6") + "; Time per Frame: " + timePerFrame;
    EXPECT_EQ(Text(frame, QAccessible::Value), state);
    EXPECT_EQ(Text(frame, QAccessible::Description), description + " " + state);
  };
  expectState("2 Seconds");

  platform::Dispatch([&] { testing_support::ProgramNamed("calvora").OpenNamedFile(path); });
  for (int step = 0; step < 3; ++step)
    QTest::mouseClick(q.ScrollBar(), Qt::LeftButton, {}, ScrollBarPart(q.ScrollBar(), QStyle::SC_ScrollBarAddLine).center());
  ASSERT_NE(label("Label4"), "0") << "the steps moved the time index";
  expectState("2 Seconds");
  QAccessibleInterface* seconds = AccessibleOf(q, "Label4");
  EXPECT_EQ(Text(seconds, QAccessible::Value), label("Label4"));
  EXPECT_EQ(Text(AccessibleOf(q, "MinLabel"), QAccessible::Value), "1") << "the length of a one-minute recording";
  EXPECT_EQ(Text(AccessibleOf(q, "StatusBar1"), QAccessible::Value), path);
  QAccessibleInterface* bar = AccessibleOf(q, "ScrollBar1");
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), q.ScrollBar()->value());

  // A screen reader chooses a time per frame with the button's action.
  QAccessibleInterface* sixty = AccessibleOf(q, "RadioButton1");
  QAccessibleInterface* two = AccessibleOf(q, "RadioButton2");
  EXPECT_TRUE(two->state().checked);
  EXPECT_FALSE(sixty->state().checked);
  ASSERT_NE(sixty->actionInterface(), nullptr);
  sixty->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(sixty->state().checked);
  EXPECT_FALSE(two->state().checked);
  expectState("60 Seconds");
}

TEST(AccessibleState, VespirasFrameIsDescribedByItsFixedTimePerFrame) {
  QtProgram q("vespira");
  QAccessibleInterface* frame = AccessibleOf(q, "PB1");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Text(frame, QAccessible::Value), "");
  EXPECT_EQ(Text(frame, QAccessible::Description), "The signal of the open recording, about 4 seconds per frame, inside a border.");
}
