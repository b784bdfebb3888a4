// File > Open, Close, Exit and Help > About in both programs, seen through the headless trace:
// the canvas operations of the action, the text area, the status bar, the labels, the thumb and
// ViewerState.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "calvora/CalvoraAbout1.h"
#include "calvora/CalvoraUnit1.h"
#include "platform/Application.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"
#include "vespira/AboutVespira1.h"
#include "vespira/VespiraUnit1.h"

namespace {

using platform::CanvasOp;
using recording::Point;
using platform::Program;
using testing_support::AllPrograms;
using testing_support::ExpectedY;
using testing_support::FramePolyline;
using testing_support::OneMinuteFileSize;
using testing_support::ProgramRowName;
using testing_support::RecordingBytes;
using testing_support::RecordingSpec;
using testing_support::RowName;
using testing_support::RowNamed;
using testing_support::SharedRecording;
using testing_support::TempFolder;
using testing_support::Viewer;
using testing_support::WriteRecording;
using testing_support::WriteSparseRecording;
using viewer_script::Snapshot;

constexpr char NotValid[] = "Not a valid Quentral(tm) file.";
constexpr char CannotOpen[] = "Cannot open file.";
const std::vector<Point> Border = {{2, 10},  {2, 212},  {-2, 212}, {2, 212}, {2, 414}, {577, 414},
                                   {577, 212}, {581, 212}, {577, 212}, {577, 10}, {2, 10}};

// The canvas operations of an action in short: "fill", "border", "frame" (576 points).
std::string OpsOf(const Snapshot& snap) {
  std::string out;
  for (const CanvasOp& op : snap.Canvas) {
    if (!out.empty()) out += ' ';
    if (op.Op == CanvasOp::Kind::Fill) out += "fill";
    else if (op.Points == Border) out += "border";
    else if (op.Points.size() == 576) out += "frame";
    else out += "polyline";
  }
  return out;
}

// Calvora's five value labels as "Label2 Label4 Label6 MinLabel SecLabel" captions.
std::string LabelsOf(const Snapshot& snap) {
  std::string out;
  for (const auto& [name, caption] : snap.Labels) out += (out.empty() ? "" : " ") + caption;
  return out;
}

// What the window shows apart from the action's canvas operations.
std::string Shown(Snapshot snap) {
  snap.Action.clear();
  snap.Canvas.clear();
  return viewer_script::ToJson(snap);
}

// The first frame's columns plot the sample words at 92 + ReadChunk * k + ColumnStep * j.
void ExpectFirstFrame(const Snapshot& snap, const std::vector<unsigned char>& bytes, int32_t readChunk, int32_t columnStep) {
  const std::vector<Point> frame = FramePolyline(snap);
  ASSERT_EQ(frame.size(), 576u);
  const int32_t perChunk = (readChunk + columnStep - 1) / columnStep;
  for (int32_t j = 0; j < 576; ++j) {
    const int64_t offset = 92 + int64_t{j / perChunk} * readChunk + int64_t{j % perChunk} * columnStep;
    ASSERT_EQ(frame[static_cast<std::size_t>(j)], (Point{2 + j, ExpectedY(bytes, offset)})) << "column " << j;
  }
}

// The text area after a recording with this title opened: the title, under the time per frame
// of a program that has a single fixed one ("4 Seconds per frame").
std::vector<std::string> RichOf(const Program& program, const std::string& title) {
  if (program.HasTimeChoice()) return {title};
  return {std::string(program.TimesPerFrame[program.InitialTime].Caption) + " per frame", title};
}

// The shared recording of one minute, as every program opens it.
const std::string& OneMinute() { return SharedRecording(OneMinuteFileSize).Path; }

// A fresh session of `program` with the one-minute recording open and a step taken, so that
// the thumb and FrameStart have moved.
struct AfterAStep {
  explicit AfterAStep(const Program& program) : viewer(program) {
    viewer.Do("open " + OneMinute());
    before = viewer.Do("scroll 1");
  }

  // Opens `path`, which fails with `message`, and checks what every failed open shows: the
  // canvas operations `ops`, the message, the path in the status bar, the thumb and the labels
  // at 0, and no recording open.
  Snapshot OpenFails(const std::string& path, const char* ops, const char* message) {
    const Snapshot snap = viewer.Do("open " + path);
    EXPECT_EQ(OpsOf(snap), ops);
    EXPECT_EQ(snap.Rich, std::vector<std::string>{message});
    EXPECT_EQ(snap.Status, path);
    EXPECT_EQ(snap.Thumb, 0);
    if (!snap.Labels.empty()) {
      EXPECT_EQ(LabelsOf(snap), "0 0 0 0 0");
    }
    EXPECT_FALSE(snap.Open);
    return snap;
  }

  Viewer viewer;
  Snapshot before;
};

TEST(CalvoraOpen, AcceptedRecordingShowsTitleLengthAndFirstFrame) {
  TempFolder dir;
  const RecordingSpec spec{.FileSize = OneMinuteFileSize, .Title = "Caf\xE9 take 1"};
  const std::string path = WriteRecording(dir.File("a.qtr"), spec);
  Viewer viewer("calvora");
  const Snapshot snap = viewer.Do("open " + path);

  EXPECT_EQ(OpsOf(snap), "border fill fill border frame");
  for (const CanvasOp& op : snap.Canvas) {
    if (op.Op == CanvasOp::Kind::Fill) {
      EXPECT_EQ(op.Color, platform::clWhite);
      EXPECT_EQ(op.Rect, (platform::Rect{0, 0, 629, 626}));  // the form's client rectangle
    } else {
      EXPECT_EQ(op.Color, platform::clBlack);
    }
  }
  ExpectFirstFrame(snap, RecordingBytes(spec), 8802, 306);
  EXPECT_EQ(snap.Rich, std::vector<std::string>{"Caf\xE9 take 1"});
  EXPECT_EQ(snap.Status, path);
  EXPECT_EQ(snap.Thumb, 0);
  EXPECT_EQ(LabelsOf(snap), "0 0 0 1 0");
  EXPECT_EQ(snap.Checked, 2);
  EXPECT_TRUE(snap.Open);
  EXPECT_EQ(snap.Pos, 92 + 176'040);
  const recording::ViewerFields& s = snap.State;
  EXPECT_EQ(s.FileSize, OneMinuteFileSize);
  EXPECT_EQ(s.CurrentOffset, OneMinuteFileSize);
  EXPECT_EQ(s.FrameStart, 0);
  EXPECT_EQ(s.DataEnd, OneMinuteFileSize - 32);
  EXPECT_EQ(s.DataStart, 92);
  EXPECT_EQ(s.FrameSpan, 176'256);
  EXPECT_EQ(s.SavedScrollPosition, 0);
  EXPECT_FALSE(s.ScrollPending);
  EXPECT_EQ(s.FileName, path);
}

TEST(VespiraOpen, SmallestAcceptedRecordingShowsFrameTimeTitleAndFirstFrame) {
  TempFolder dir;
  const RecordingSpec spec{.FileSize = 353'174, .Title = "Vespira take"};
  const std::string path = WriteRecording(dir.File("v.qtr"), spec);
  Viewer viewer("vespira");
  const Snapshot snap = viewer.Do("open " + path);

  EXPECT_EQ(OpsOf(snap), "border fill fill border frame");
  for (const CanvasOp& op : snap.Canvas) {
    if (op.Op == CanvasOp::Kind::Fill) {
      EXPECT_EQ(op.Color, platform::clBtnFace);  // the paint box takes the form's colour
      EXPECT_EQ(op.Rect, (platform::Rect{0, 0, 624, 556}));
    } else {
      EXPECT_EQ(op.Color, platform::clBlack);
    }
  }
  // Offsets 92 + 8820k + 614j, k = 0..38, j = 0..14, up to the 576th (k 38, j 5).
  ExpectFirstFrame(snap, RecordingBytes(spec), 8820, 614);
  EXPECT_EQ(snap.Rich, (std::vector<std::string>{"4 Seconds per frame", "Vespira take"}));
  EXPECT_EQ(snap.Status, path);
  EXPECT_TRUE(snap.Labels.empty());
  EXPECT_FALSE(snap.Checked.has_value());
  EXPECT_EQ(snap.Pos, 344'072);
  EXPECT_EQ(snap.State.FileSize, 353'174);
  EXPECT_EQ(snap.State.CurrentOffset, 353'174);
  EXPECT_EQ(snap.State.DataEnd, 353'142);
  EXPECT_EQ(snap.State.FrameSpan, 353'664);
  EXPECT_EQ(snap.State.ColumnStep, 614);

  // An empty title is an empty second line.
  const Snapshot untitled = viewer.Do("open " + WriteRecording(dir.File("u.qtr"), {.FileSize = 400'000, .Title = ""}));
  EXPECT_EQ(untitled.Rich, (std::vector<std::string>{"4 Seconds per frame", ""}));
}

// The size rule at each time per frame, at the smallest accepted file and one byte below, and
// Calvora's first frame only when the data before the tail is longer than one chunk.
struct EdgeCase {
  const char* Program;
  const char* Time;  // a time per frame chosen before the open, or ""
  int64_t FileSize;
  bool Accepted;
  int64_t Pos;  // the stream after Open; -1 when no frame is drawn
  std::string Name = RowName(std::string(Program) + " " + Time + " " + std::to_string(FileSize));
};

void PrintTo(const EdgeCase& row, std::ostream* out) { *out << row.Name; }

class AcceptanceEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(AcceptanceEdge, FirstFrameOrRejection) {
  const EdgeCase& c = GetParam();
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("edge.qtr"), {.FileSize = c.FileSize, .Title = "Edge"});
  Viewer viewer(c.Program);
  if (*c.Time != '\0') viewer.Do(c.Time);
  const Snapshot snap = viewer.Do("open " + path);
  ASSERT_FALSE(snap.Rich.empty());
  EXPECT_EQ(snap.Rich.back(), c.Accepted ? "Edge" : NotValid);
  EXPECT_EQ(snap.Open, c.Accepted);
  if (!c.Accepted) return;
  if (c.Pos < 0) {
    EXPECT_EQ(OpsOf(snap), "border fill");
    EXPECT_EQ(snap.Pos, 92);
  } else {
    EXPECT_EQ(OpsOf(snap), "border fill fill border frame");
    EXPECT_EQ(snap.Pos, c.Pos);
  }
}

INSTANTIATE_TEST_SUITE_P(Open, AcceptanceEdge,
                         testing::Values(EdgeCase{"calvora", "time 4", 1'273, false, -1},
                                         EdgeCase{"calvora", "time 4", 1'274, true, -1},  // DataEnd 1,242: accepted, no frame
                                         EdgeCase{"calvora", "time 4", 8'926, true, -1},  // DataEnd 8,894
                                         EdgeCase{"calvora", "time 4", 8'927, true, 8'894},  // one chunk read
                                         EdgeCase{"calvora", "time 3", 11'623, false, -1},
                                         EdgeCase{"calvora", "time 3", 11'624, true, 11'624},  // the second chunk is short
                                         EdgeCase{"calvora", "", 176'073, false, -1},
                                         EdgeCase{"calvora", "", 176'074, true, 176'074},
                                         EdgeCase{"calvora", "time 1", 5'282'073, false, -1},
                                         EdgeCase{"calvora", "time 1", 5'282'074, true, 92 + 5'069'952},
                                         EdgeCase{"vespira", "", 353'173, false, -1},
                                         EdgeCase{"vespira", "", 353'174, true, 344'072}),
                         RowNamed());

// A rejected file closes the stream and leaves the paint box cleared without a border, while
// ViewerState keeps the rejected file's sizes; a recording open before is closed.
struct RejectedFile {
  const char* Name;
  int64_t FileSize;
  const char* Signature;
};

void PrintTo(const RejectedFile& row, std::ostream* out) { *out << row.Name; }

class Rejected : public testing::TestWithParam<std::tuple<const Program*, RejectedFile>> {};

TEST_P(Rejected, EndsWithNoRecordingOpen) {
  const auto& [program, c] = GetParam();
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("bad.qtr"), {.FileSize = c.FileSize, .Signature = c.Signature});
  AfterAStep run(*program);
  const Snapshot& before = run.before;
  ASSERT_NE(before.Thumb, 0);

  const Snapshot snap = run.OpenFails(path, "border fill", NotValid);
  EXPECT_FALSE(snap.Pos.has_value());
  const recording::ViewerFields& s = snap.State;
  EXPECT_EQ(s.FileSize, c.FileSize);
  EXPECT_EQ(s.CurrentOffset, c.FileSize);
  EXPECT_EQ(s.DataEnd, c.FileSize - 32);
  EXPECT_EQ(s.DataStart, std::min<int64_t>(c.FileSize, 92));
  EXPECT_EQ(s.FrameSpan, program->InitialColumnStep() * 576);
  EXPECT_EQ(s.FrameStart, before.State.FrameStart);  // Open leaves it
  EXPECT_EQ(s.SavedScrollPosition, 0);
  EXPECT_EQ(s.FileName, path);
  // Nothing is open, so the scroll bar draws nothing.
  EXPECT_EQ(OpsOf(run.viewer.Do("scroll 1")), "");
}

INSTANTIATE_TEST_SUITE_P(Open, Rejected,
                         testing::Combine(testing::ValuesIn(AllPrograms()),
                                          testing::Values(
                                              // long enough for a 1 minute estimate
                                              RejectedFile{"wrong signature", OneMinuteFileSize, "Xuentral(tmX"},
                                              RejectedFile{"shorter than the header", 50, "Quentral(tm)"},
                                              RejectedFile{"empty", 0, "Quentral(tm)"},
                                              RejectedFile{"1 byte", 1, "Quentral(tm)"},
                                              RejectedFile{"31 bytes: no tail", 31, "Quentral(tm)"},
                                              RejectedFile{"32 bytes: a tail and nothing else", 32, "Quentral(tm)"},
                                              RejectedFile{"91 bytes: one short of a header", 91, "Quentral(tm)"},
                                              RejectedFile{"92 bytes: a header only", 92, "Quentral(tm)"})),
                         [](const auto& info) {
                           return RowName(std::string(std::get<0>(info.param)->Name) + " " + std::get<1>(info.param).Name);
                         });

// A path that cannot be opened as a recording: the previous picture stays with the border drawn
// over it, and no path blocks the program.
enum class Unopenable { Missing, Folder, Fifo, DevNull, DevZero, LargerThanAddressable };

struct UnopenablePath {
  const char* Name;
  Unopenable Kind;
};

void PrintTo(const UnopenablePath& row, std::ostream* out) { *out << row.Name; }

class CannotOpenFile : public testing::TestWithParam<std::tuple<const Program*, UnopenablePath>> {};

TEST_P(CannotOpenFile, KeepsThePictureAndClosesTheRecording) {
  const auto& [program, kind] = GetParam();
  TempFolder dir;
  std::string path;
  switch (kind.Kind) {
    case Unopenable::Missing: path = dir.File("missing.qtr"); break;
    case Unopenable::Folder: path = dir.Path().string(); break;
    case Unopenable::Fifo:
      path = dir.File("fifo.qtr");
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Unopenable::DevNull: path = "/dev/null"; break;
    case Unopenable::DevZero: path = "/dev/zero"; break;
    case Unopenable::LargerThanAddressable:
      path = dir.File("huge.qtr");
      WriteSparseRecording(path, int64_t{2'147'483'647} + 1);
      break;
  }

  // A FIFO without a writer must not block the program: should an open ever wait, the alarm
  // ends the run as a failure instead of leaving it stuck.
  struct HangGuard {
    HangGuard() { ::alarm(120); }
    ~HangGuard() { ::alarm(0); }
  } guard;
  AfterAStep run(*program);
  const Snapshot& before = run.before;
  ASSERT_NE(before.Thumb, 0);

  const Snapshot snap = run.OpenFails(path, "border", CannotOpen);
  EXPECT_EQ(snap.State.FileName, path);
  EXPECT_EQ(snap.State.SavedScrollPosition, 0);
  EXPECT_EQ(snap.State.FileSize, before.State.FileSize);
  EXPECT_EQ(snap.State.CurrentOffset, before.State.CurrentOffset);
  EXPECT_EQ(snap.State.FrameStart, before.State.FrameStart);
}

INSTANTIATE_TEST_SUITE_P(Open, CannotOpenFile,
                         testing::Combine(testing::ValuesIn(AllPrograms()),
                                          testing::Values(UnopenablePath{"missing", Unopenable::Missing},
                                                          UnopenablePath{"folder", Unopenable::Folder},
                                                          UnopenablePath{"fifo", Unopenable::Fifo},
                                                          UnopenablePath{"dev null", Unopenable::DevNull},
                                                          UnopenablePath{"dev zero", Unopenable::DevZero},
                                                          UnopenablePath{"2 GiB", Unopenable::LargerThanAddressable})),
                         [](const auto& info) {
                           return RowName(std::string(std::get<0>(info.param)->Name) + " " + std::get<1>(info.param).Name);
                         });

TEST(CalvoraOpen, LargestAddressableFileAndNamesOfAnyLength) {
  TempFolder dir;
  {
    SCOPED_TRACE("2,147,483,647 bytes");
    const std::string path = dir.File("largest.qtr");
    WriteSparseRecording(path, 2'147'483'647);
    Viewer viewer("calvora");
    const Snapshot snap = viewer.Do("open " + path);
    EXPECT_TRUE(snap.Open);
    EXPECT_EQ(snap.State.FileSize, 2'147'483'647);
    EXPECT_EQ(snap.State.DataEnd, 2'147'483'615);
    EXPECT_EQ(LabelsOf(snap), "0 0 0 405 47");
    const std::vector<Point> frame = FramePolyline(snap);
    ASSERT_EQ(frame.size(), 576u);
    for (const Point& p : frame) ASSERT_EQ(p.y, 412);  // the hole reads as zeros
  }
  {
    SCOPED_TRACE("a name of more than 255 characters");
    const std::filesystem::path folder = dir.Path() / std::string(200, 'd');
    std::filesystem::create_directory(folder);
    const std::string path = WriteRecording((folder / (std::string(200, 'n') + ".qtr")).string(), {.FileSize = OneMinuteFileSize});
    Viewer viewer("calvora");
    const Snapshot snap = viewer.Do("open " + path);
    EXPECT_TRUE(snap.Open);
    EXPECT_EQ(snap.State.FileName, path);
    EXPECT_EQ(snap.Status, path);
  }
}

class EachProgram : public testing::TestWithParam<const Program*> {};

INSTANTIATE_TEST_SUITE_P(Open, EachProgram, testing::ValuesIn(AllPrograms()), ProgramRowName());

TEST_P(EachProgram, CancelChangesNothing) {
  const Program& program = *GetParam();
  TempFolder dir;
  const std::string good = WriteRecording(dir.File("good.qtr"), {.FileSize = OneMinuteFileSize, .Title = "Kept"});
  {
    Viewer viewer(program);
    // Straight after start-up: the constructor's state.
    const Snapshot fresh = viewer.Do("open-cancel");
    EXPECT_EQ(OpsOf(fresh), "");
    EXPECT_TRUE(fresh.Rich.empty());  // the design text is gone
    EXPECT_EQ(fresh.Status, "");
    EXPECT_FALSE(fresh.Open);
    EXPECT_EQ(fresh.State.FileName, "*.qtr");
    EXPECT_EQ(fresh.State.FrameSpan, 0);
    EXPECT_EQ(fresh.State.ColumnStep, program.InitialColumnStep());
    if (!fresh.Labels.empty()) {
      EXPECT_EQ(LabelsOf(fresh), "0 0 0 0 0");
    }

    viewer.Do("open " + good);
    const Snapshot before = viewer.Do("scroll 1");
    const Snapshot after = viewer.Do("open-cancel");
    EXPECT_EQ(OpsOf(after), "");
    EXPECT_EQ(Shown(after), Shown(before));
    EXPECT_EQ(after.Rich, RichOf(program, "Kept"));
  }
}

TEST_P(EachProgram, SecondOpenReplacesTheFirstFromDataStart) {
  const Program& program = *GetParam();
  TempFolder dir;
  const std::string first = WriteRecording(dir.File("first.qtr"), {.FileSize = OneMinuteFileSize, .Title = "First"});
  const RecordingSpec secondSpec{
      .FileSize = 400'000, .Title = "Second", .Byte = [](int64_t offset) { return static_cast<unsigned char>(offset * 13 + 5); }};
  const std::string second = WriteRecording(dir.File("second.qtr"), secondSpec);
  {
    Viewer viewer(program);
    viewer.Do("open " + first);
    ASSERT_NE(viewer.Do("scroll 1").Thumb, 0);

    const Snapshot snap = viewer.Do("open " + second);
    EXPECT_EQ(OpsOf(snap), "border fill fill border frame");
    ExpectFirstFrame(snap, RecordingBytes(secondSpec), program.ReadChunk, program.InitialColumnStep());
    EXPECT_EQ(snap.Rich, RichOf(program, "Second"));
    EXPECT_EQ(snap.Thumb, 0);
    EXPECT_EQ(snap.State.FileSize, 400'000);
    EXPECT_EQ(snap.State.SavedScrollPosition, 0);
    EXPECT_EQ(snap.Status, second);
  }
}

TEST(CalvoraClose, ClosesClearsDrawsTheBorderAndResetsTheLabels) {
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("a.qtr"), {.FileSize = OneMinuteFileSize, .Title = "Closing"});
  Viewer viewer("calvora");
  {
    SCOPED_TRACE("nothing open");
    const Snapshot snap = viewer.Do("close");
    EXPECT_EQ(OpsOf(snap), "fill border");
    EXPECT_EQ(snap.Canvas.front().Color, platform::clWhite);
    EXPECT_EQ(LabelsOf(snap), "0 0 0 0 0");
    EXPECT_FALSE(snap.Open);
  }
  viewer.Do("open " + path);
  const Snapshot before = viewer.Do("scroll 1");
  ASSERT_NE(LabelsOf(before), "0 0 0 0 0");
  const Snapshot snap = viewer.Do("close");
  EXPECT_EQ(OpsOf(snap), "fill border");
  EXPECT_EQ(LabelsOf(snap), "0 0 0 0 0");
  EXPECT_EQ(snap.Rich, std::vector<std::string>{"Closing"});
  EXPECT_EQ(snap.Status, path);
  EXPECT_EQ(snap.Thumb, before.Thumb);
  EXPECT_FALSE(snap.Open);
  EXPECT_FALSE(snap.Pos.has_value());
  // Every ViewerState field keeps its value; FileName stays for Save As.
  Snapshot expected = before;
  expected.Labels = snap.Labels;
  expected.Open = false;
  expected.Pos.reset();
  EXPECT_EQ(Shown(snap), Shown(expected));
  // With nothing open the scroll bar draws nothing.
  EXPECT_EQ(OpsOf(viewer.Do("scroll 1")), "");
}

// The about box a program's forms created beside its main form; null for a program not listed
// here, which fails the test that asks.
platform::Form* AboutBoxOf(const Program& program) {
  if (program.Name == calvora::Program.Name) return calvora::AboutBox;
  if (program.Name == vespira::Program.Name) return vespira::AboutBox;
  return nullptr;
}

TEST_P(EachProgram, AboutShowsTheAboutBoxModallyAndChangesNothing) {
  const Program& program = *GetParam();
  {
    Viewer viewer(program);
    const Snapshot before = viewer.Do("open " + OneMinute());
    platform::Form* about = AboutBoxOf(program);
    ASSERT_NE(about, nullptr) << "the about box of " << program.Name;
    ASSERT_EQ(about->ModalResult, platform::mrNone);
    const Snapshot snap = viewer.Do("about");
    EXPECT_EQ(about->ModalResult, platform::mrOk);  // shown, and closed with OK
    EXPECT_EQ(OpsOf(snap), "");
    EXPECT_EQ(Shown(snap), Shown(before));
  }
}

struct ExitCase {
  const char* Name;
  const char* Program;
  bool OpenFirst;
  bool OpenAfter;
};

void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.Name; }

class Exit : public testing::TestWithParam<ExitCase> {};

TEST_P(Exit, TerminatesCalvoraLeavingTheStreamAndVespiraClosingIt) {
  const ExitCase& c = GetParam();
  Viewer viewer(c.Program);
  if (c.OpenFirst) viewer.Do("open " + OneMinute());
  ASSERT_FALSE(platform::Application().Terminated());
  const Snapshot snap = viewer.Do("exit");
  EXPECT_TRUE(platform::Application().Terminated());
  EXPECT_EQ(OpsOf(snap), "");
  EXPECT_EQ(snap.Open, c.OpenAfter);
}

INSTANTIATE_TEST_SUITE_P(Exit, Exit,
                         testing::Values(
                             // the stream closes when the program ends
                             ExitCase{"calvora with a recording open", "calvora", true, true},
                             ExitCase{"vespira with a recording open", "vespira", true, false},
                             ExitCase{"vespira with nothing open", "vespira", false, false}),
                         RowNamed());

}  // namespace
