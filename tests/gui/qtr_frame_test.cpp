// qtr frame and qtr thumbnail, run as a separate process with no display (as on a server, or as
// a file manager runs a thumbnailer): the PNG is the real window's paint box picture pixel for
// pixel, the SVG holds the same polyline for a reader we did not write, a thumbnail keeps its
// line visible when small, and every refusal writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "recording/RecordingFormat.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;
using testing_support::TempFolder;
using testing_support::WriteRecording;

namespace {

struct Finished {
  int Exit = -1;
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs `program` with no display in its environment and waits for it to end.
Finished RunWithoutDisplay(const QString& program, const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  process.waitForFinished(-1);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

Finished Qtr(const QStringList& arguments) { return RunWithoutDisplay(QStringLiteral(QTR_BIN), arguments); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture as the paint box's image format.
QImage Png(const std::string& path) { return QImage(Q(path), "PNG").convertToFormat(QImage::Format_RGB32); }

void ExpectSamePicture(const QImage& window, const std::string& png) {
  const QImage written = Png(png);
  ASSERT_EQ(written.size(), window.size()) << png;
  int differing = 0;
  for (int y = 0; y < window.height(); ++y)
    for (int x = 0; x < window.width(); ++x) differing += written.pixel(x, y) != window.pixel(x, y) ? 1 : 0;
  EXPECT_EQ(differing, 0) << "pixels of " << png << " that differ from the paint box";
}

class FrameOfEachProgram : public testing::TestWithParam<const platform::Program*> {};

// The first frame after File > Open, and the frame a right arrow then draws: it draws from where
// the first frame's reading left the stream, which the headless session reports.
TEST_P(FrameOfEachProgram, PngIsThePaintBoxPictureOfTheWindow) {
  const platform::Program& program = *GetParam();
  const std::string name(program.Name);
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("take.qtr"), {.FileSize = 3'000'000});
  int64_t afterOpen = -1;
  {
    testing_support::Viewer headless(program);
    afterOpen = headless.Do("open " + path).Pos.value_or(-1);
    ASSERT_FALSE(testing_support::FramePolyline(headless.Do("scroll 1")).empty()) << "the right arrow draws a frame";
  }

  QtProgram window(program);
  const QString scale = QString::number(window.PaintBox()->Image().devicePixelRatio());
  const std::string first = dir.File("first.png");
  const std::string step = dir.File("step.png");
  const Finished drawFirst = Qtr({"frame", Q(path), "-o", Q(first), "--program", Q(name), "--scale", scale});
  ASSERT_EQ(drawFirst.Exit, 0) << drawFirst.Err;
  EXPECT_EQ(drawFirst.Err, "") << "no warning without a display";
  const Finished drawStep =
      Qtr({"frame", Q(path), "-o", Q(step), "--program", Q(name), "--scale", scale, "--offset", QString::number(afterOpen)});
  ASSERT_EQ(drawStep.Exit, 0) << drawStep.Err;

  window.OpenThroughDialog(path);
  ExpectSamePicture(window.PaintBox()->Image(), first);
  QScrollBar* bar = window.ScrollBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine).center());
  EXPECT_EQ(window.TakeScrollLines(), std::vector<std::string>{"scroll 1"});
  ExpectSamePicture(window.PaintBox()->Image(), step);
}

INSTANTIATE_TEST_SUITE_P(Registry, FrameOfEachProgram, testing::ValuesIn(testing_support::AllPrograms()),
                         testing_support::ProgramRowName());

// The SVG read by Python's own XML parser: the paint box's size as its view box, twice that as
// its size at --scale 2, the border and the frame as the viewer's points.
TEST(QtrFrame, SvgHoldsTheViewersPolylineForAnotherReader) {
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("take.qtr"), {.FileSize = 1'000'000});
  const std::string svg = dir.File("frame.svg");
  const Finished drawn = Qtr({"frame", Q(path), "-o", Q(svg), "--scale", "2", "--time", "0.131"});
  ASSERT_EQ(drawn.Exit, 0) << drawn.Err;

  const char* const script = R"(
import sys, xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
ns = '{http://www.w3.org/2000/svg}'
print(svg.get('viewBox'), svg.get('width'), svg.get('height'))
for line in svg.iter(ns + 'polyline'): print(line.get('points').strip())
)";
  const Finished read = RunWithoutDisplay("python3", {"-c", script, Q(svg)});
  ASSERT_EQ(read.Exit, 0) << read.Err;

  testing_support::Viewer headless("calvora");
  headless.Do("time 3");
  std::ostringstream points;
  for (const recording::Point& p : testing_support::FramePolyline(headless.Do("open " + path))) points << p.x << ',' << p.y << ' ';
  std::istringstream lines(read.Out);
  std::string sizes, border, frame;
  std::getline(lines, sizes);
  std::getline(lines, border);
  std::getline(lines, frame);
  EXPECT_EQ(sizes, "0 0 580 420 306.917mm 222.25mm") << "580 x 420 paint-box pixels, 1160 x 840 at 96 per inch";
  EXPECT_EQ(std::count(border.begin(), border.end(), ' ') + 1, 11) << border;
  EXPECT_EQ(frame + ' ', points.str());
}

// What is refused: the program's own refusals, places outside the recording, and outputs that
// cannot or must not be written. Nothing is written, and an existing file keeps its content.
struct Refusal {
  std::string Name;
  int64_t FileSize;
  std::string Signature;
  std::vector<std::string> Arguments;  // {in} is the recording, {out} the output, {dir} the folder
  int Exit;
  std::string Why;  // a part of the one line on standard error
};

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, WriteNothing) {
  const Refusal& row = GetParam();
  TempFolder dir;
  const std::string in = WriteRecording(dir.File("take.qtr"), {.FileSize = row.FileSize, .Signature = row.Signature});
  const std::string out = dir.File("out.png");
  std::ofstream(dir.File("old.png")) << "old picture";
  mkdir(dir.File("folder.png").c_str(), 0755);
  mkfifo(dir.File("fifo.qtr").c_str(), 0644);
  QStringList arguments;
  for (const std::string& argument : row.Arguments) {
    QString a = Q(argument);
    arguments << a.replace("{in}", Q(in)).replace("{out}", Q(out)).replace("{dir}", Q(dir.Path().string()));
  }
  const std::string before = Contents(in);

  const Finished run = Qtr(arguments);
  EXPECT_EQ(run.Exit, row.Exit);
  EXPECT_NE(run.Err.find(row.Why), std::string::npos) << run.Err;
  if (row.Exit == 1) {
    EXPECT_EQ(run.Err.rfind("qtr: ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(Contents(dir.File("old.png")), "old picture");
  EXPECT_EQ(Contents(in), before) << "the recording is never touched";
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 4u) << "no temporary file is left";
}

const std::string Good = "Quentral(tm)";

INSTANTIATE_TEST_SUITE_P(
    QtrFrame, Refusals,
    testing::Values(
        Refusal{"WrongSignature", 1'000'000, "Wrong", {"frame", "{in}", "-o", "{out}"}, 1, "wrong signature"},
        Refusal{"TooShortAtTheTimePerFrame", 176'073, Good, {"frame", "{in}", "-o", "{out}"}, 1, "needs at least 176,074 bytes"},
        Refusal{"TooShortForVespira", 300'000, Good, {"frame", "{in}", "-o", "{out}", "--program", "vespira"}, 1,
                "needs at least 353,174 bytes"},
        Refusal{"NoFirstFrameFromOneRead", 5'000, Good, {"frame", "{in}", "-o", "{out}", "--time", "0.013"}, 1, "draws no first frame"},
        Refusal{"PastTheLastWholeFrame", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--at", "10"}, 1, "ends before the frame"},
        Refusal{"OneByteAfterTheLastWholeFrame", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--offset", "823713"}, 1,
                "the last whole frame at 2 s per frame starts at byte 823,712"},
        Refusal{"InTheHeader", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--offset", "91"}, 1, "is in the header"},
        Refusal{"AFifo", 0, Good, {"frame", "{dir}/fifo.qtr", "-o", "{out}"}, 1, "is not a regular file"},
        Refusal{"OutputExists", 1'000'000, Good, {"frame", "{in}", "-o", "{dir}/old.png"}, 1, "exists"},
        Refusal{"OutputIsAFolder", 1'000'000, Good, {"frame", "{in}", "-o", "{dir}/folder.png", "--force"}, 1, "is not a regular file"},
        Refusal{"OutputIsTheRecording", 1'000'000, Good, {"thumbnail", "{in}", "{in}"}, 1, "is the recording itself"},
        Refusal{"ThumbnailOfNoRecording", 1'000'000, "Wrong", {"thumbnail", "{in}", "{out}"}, 1, "wrong signature"},
        Refusal{"ThumbnailOfTooLittle", 1'273, Good, {"thumbnail", "{in}", "{out}"}, 1, "needs at least 1,274 bytes"},
        Refusal{"ThumbnailOfAFifo", 0, Good, {"thumbnail", "{dir}/fifo.qtr", "{out}"}, 1, "is not a regular file"},
        Refusal{"NeitherPngNorSvg", 1'000'000, Good, {"frame", "{in}", "-o", "{dir}/out.jpg"}, 2, "neither in .png nor in .svg"},
        Refusal{"NoSuchTimePerFrame", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--time", "4"}, 2, "it has 60, 2, 0.131, 0.013"},
        Refusal{"AtAndOffset", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--at", "1", "--offset", "92"}, 2, "excludes"},
        Refusal{"NotATime", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--at", "1:75"}, 2, "is not a time"},
        Refusal{"ScaleBelowOne", 1'000'000, Good, {"frame", "{in}", "-o", "{out}", "--scale", "0.5"}, 2, "--scale"},
        Refusal{"ThumbnailTooSmall", 1'000'000, Good, {"thumbnail", "--size", "8", "{in}", "{out}"}, 2, "--size"}),
    testing_support::RowNamed());

// --at names the frame that --offset names at DataStart + seconds x 88,200 bytes, made even.
TEST(QtrFrame, AtIsTheOffsetOfThatManySecondsOfSampleData) {
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("take.qtr"), {.FileSize = 1'000'000});
  const struct {
    const char* At;
    const char* Offset;
  } rows[] = {{"1.5", "132392"}, {"0:00:02.000011", "176492"}, {"1.0000114", "88292"}, {"0", "92"}};
  for (const auto& row : rows) {
    const std::string at = dir.File("at.png");
    const std::string offset = dir.File("offset.png");
    ASSERT_EQ(Qtr({"frame", Q(path), "-o", Q(at), "--at", row.At, "--force"}).Exit, 0) << row.At;
    ASSERT_EQ(Qtr({"frame", Q(path), "-o", Q(offset), "--offset", row.Offset, "--force"}).Exit, 0) << row.Offset;
    EXPECT_EQ(Contents(at), Contents(offset)) << row.At;
  }
}

// A thumbnail fits the square it is asked for, and the one-pixel line stays dark when the
// picture is reduced: a flat line across the middle must show in every column. A recording too
// short for 2 s per frame shows at the longest time per frame it fills. (Reducing the paint
// box's image smoothly would leave a flat line at about a fifth of black at 128.)
TEST(QtrThumbnail, FitsItsSquareWithTheLineStillDark) {
  TempFolder dir;
  const auto flat = [](int64_t offset) { return static_cast<unsigned char>(offset % 2 == 0 ? 0x3E : 0x80); };  // level 2000
  const struct {
    int64_t FileSize;
    int Size;
    QSize Expected;
  } rows[] = {{1'000'000, 128, {128, 93}}, {1'000'000, 256, {256, 185}}, {100'000, 128, {128, 93}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.FileSize) + " bytes at " + std::to_string(row.Size));
    const std::string path = WriteRecording(dir.File("take.qtr"), {.FileSize = row.FileSize, .Byte = flat});
    const std::string out = dir.File("thumbnail.png");
    const Finished run = Qtr({"thumbnail", "--size", QString::number(row.Size), Q(path), Q(out)});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const QImage thumbnail = Png(out);
    ASSERT_EQ(thumbnail.size(), row.Expected);
    for (int x = 2; x < thumbnail.width() - 2; ++x) {
      int darkest = 255;
      for (int y = thumbnail.height() / 4; y < thumbnail.height() * 3 / 4; ++y) darkest = std::min(darkest, qGray(thumbnail.pixel(x, y)));
      ASSERT_LT(darkest, 160) << "column " << x << " shows no line";
    }
  }
}

}  // namespace
