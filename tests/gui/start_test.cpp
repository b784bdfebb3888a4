// A recording named on the command line, as a file manager starts a program: once the main
// window runs, it is opened exactly as File > Open opens a chosen name (the same picture, text,
// status bar, labels and thumb as the headless session's "open"), and navigation goes on from
// there as after File > Open.
#include <gtest/gtest.h>

#include <QTest>

#include <ostream>
#include <tuple>

#include "platform/Application.h"
#include "platform/Program.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;
using testing_support::TempFolder;
using testing_support::WriteRecording;

namespace {

enum class NamedFile { Good, WrongSignature, Missing };

struct NamedAtStart {
  const char* Name;
  NamedFile Kind;
};

void PrintTo(const NamedAtStart& row, std::ostream* out) { *out << row.Name; }

class OpenAtStart : public testing::TestWithParam<std::tuple<const platform::Program*, NamedAtStart>> {};

}  // namespace

TEST_P(OpenAtStart, ANamedRecordingOpensAsFileOpenWouldOpenIt) {
  const auto& [program, named] = GetParam();
  TempFolder dir;
  std::string file;
  switch (named.Kind) {
    case NamedFile::Good: file = WriteRecording(dir.File("take.qtr"), {.FileSize = 3'000'000, .Title = "Named at start"}); break;
    case NamedFile::WrongSignature: file = WriteRecording(dir.File("bad.qtr"), {.FileSize = 3'000'000, .Signature = "Wrong sig"}); break;
    case NamedFile::Missing: file = dir.File("missing.qtr"); break;
  }
  const RecordedSteps recorded = RecordInRealWindow(std::string(program->Name), [&](QtProgram& q, const RecordStep& record) {
    // What the program's entry hands the realisation for a name on its command line.
    q.Peer().RunWhenStarted([program = program, file] {
      program->OpenNamedFile(file);
      platform::Application().Terminate();
    });
    platform::Application().Run();
    ASSERT_TRUE(platform::Application().Terminated()) << "the event loop ran the open and ended";
    record("named at start", {"open " + file});

    // Navigation goes on from the recording opened at start as after File > Open.
    QTest::mouseClick(q.ScrollBar(), Qt::LeftButton, {}, ScrollBarPart(q.ScrollBar(), QStyle::SC_ScrollBarAddLine).center());
    record("right arrow", q.TakeScrollLines());
  });
  ExpectHeadlessShowsTheSame(std::string(program->Name), recorded);
}

INSTANTIATE_TEST_SUITE_P(EachProgram, OpenAtStart,
                         testing::Combine(testing::ValuesIn(testing_support::AllPrograms()),
                                          testing::Values(NamedAtStart{"good", NamedFile::Good},
                                                          NamedAtStart{"wrong signature", NamedFile::WrongSignature},
                                                          NamedAtStart{"missing", NamedFile::Missing})),
                         [](const auto& info) {
                           return testing_support::RowName(std::string(std::get<0>(info.param)->Name) + " " +
                                                           std::get<1>(info.param).Name);
                         });
