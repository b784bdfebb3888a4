// viewer-script: the script is checked as a whole before anything runs, the actions reach the
// window as the user would perform them, and the trace is the exact JSON the tool prints. The
// built tool is also run once as a process, for its exit status and error text.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"
#include "tools/ViewerScript.h"

namespace {

using testing_support::ReadAll;

using namespace testing_support;
using viewer_script::Action;
using viewer_script::FindProgram;
using viewer_script::ParseScript;

// The name must be one the registry knows, because FindProgram's result is dereferenced without a
// check.
viewer_script::ParsedScript Parse(const char* program, const std::string& text) { return ParseScript(text, *FindProgram(program)); }

// One failing case: the program, a script it must reject, and the line number the error has to
// carry.
struct BadScript {
  std::string Program;
  std::string Script;
  int Line;  // the first bad line
  // This default is built from Program and Script, which are declared above it and so are already
  // set when it runs; two rows further down pass their own Name instead.
  std::string Name = RowName(Program + " " + Script);
};

// gtest finds this overload through argument-dependent lookup, so a failing case is printed by its
// row name and not as raw bytes.
void PrintTo(const BadScript& row, std::ostream* out) { *out << row.Name; }

// Lines that no program takes, for each program.
std::vector<BadScript> BadScripts() {
  std::vector<BadScript> rows;
  // Every registered program gets the same common bad lines, then the lines that only its own
  // features make bad.
  for (const platform::Program* program : AllPrograms()) {
    const std::string name(program->Name);
    for (const auto& [script, line] : std::initializer_list<std::pair<std::string, int>>{
             {"jump 3", 1},
             {"Open a.qtr", 1},  // actions are lower case
             {"about\n\n# a comment\nscroll", 4},
             {"scroll x", 1},
             {"scroll 1.5", 1},
             {"scroll 4", 1},  // the thumb codes come from drag and release
             {"scroll 5", 1},
             {"scroll 8", 1},
             {"scroll -1", 1},
             {"open", 1},
             {"saveas", 1},
             {"drag", 1},
             {"release 3x", 1},
             {"about\nexit\nbogus", 3},  // checked even after exit
         })
      rows.push_back({name, script, line});
    rows.push_back({name, "scroll 1 2", 1, RowName(name + " scroll with two numbers")});
    // Trimming leaves "open" with an empty argument, which fails as a missing path.
    rows.push_back({name, "open   \t", 1, RowName(name + " open with blanks only")});
    // The time per frame buttons are numbered from 1 to the last row of the table.
    if (program->HasTimeChoice()) {
      // Buttons are numbered 1 to size, so 0 is below the range, size + 1 is one past it, and a
      // bare "time" has no number at all.
      rows.push_back({name, "time 0", 1});
      rows.push_back({name, "time " + std::to_string(program->TimesPerFrame.size() + 1), 1});
      rows.push_back({name, "time", 1});
    } else {
      // A program with no time choice rejects every time line, even one with a number a table
      // could hold.
      rows.push_back({name, "time 1", 1});
    }
    // What a program lacks is an error too.
    if (!program->HasClose) rows.push_back({name, "close", 1});
    if (!program->HasSaveAs) {
      rows.push_back({name, "about\nsaveas x.qtr", 2});
      rows.push_back({name, "saveas-cancel", 1});
    }
  }
  return rows;
}

class ParseScriptRejects : public testing::TestWithParam<BadScript> {};

// ParseScript's fail lambda clears the actions it has already taken, so a rejected script carries
// no actions, even when good lines come before the bad one.
TEST_P(ParseScriptRejects, TheWholeScriptAtTheFirstBadLine) {
  const BadScript& c = GetParam();
  const viewer_script::ParsedScript parsed = Parse(c.Program.c_str(), c.Script);
  ASSERT_TRUE(parsed.Error.has_value());
  EXPECT_EQ(parsed.Error->Line, c.Line);
  EXPECT_FALSE(parsed.Error->Why.empty());
  EXPECT_TRUE(parsed.Actions.empty());
}

INSTANTIATE_TEST_SUITE_P(ParseScript, ParseScriptRejects, testing::ValuesIn(BadScripts()), RowNamed());

TEST(ParseScript, SkipsBlankAndCommentLinesAndTrimsTheRest) {
  // This exercises the following: an indented comment, a line of only a tab, and an indented open
  // whose trailing blank and CR are trimmed while its inner double blank is kept. It also has an
  // out-of-range drag that saturates to INT64_MIN, a signed release, and an exit that ends the
  // list.
  const viewer_script::ParsedScript parsed = Parse("calvora",
                                                   "  # set up\n"
                                                   "\t\n"
                                                   "   open rec/a  b.qtr \r\n"
                                                   "open-cancel\n"
                                                   "scroll 7\n"
                                                   "drag -99999999999999999999\n"
                                                   "release +12\n"
                                                   "time 4\n"
                                                   "saveas out.qtr\n"
                                                   "exit");
  // The streamed message is only evaluated when the assertion fails, that is when Error holds a
  // value.
  ASSERT_FALSE(parsed.Error.has_value()) << parsed.Error->Why;
  using K = Action::Kind;
  const struct {
    K What;
    std::string Text;
    std::string Path;
    int64_t Number;
  } expected[] = {
      {K::Open, "open rec/a  b.qtr", "rec/a  b.qtr", 0},
      {K::OpenCancel, "open-cancel", "", 0},
      {K::Scroll, "scroll 7", "", 7},
      {K::Drag, "drag -99999999999999999999", "", INT64_MIN},  // any integer; clamped when performed
      {K::Release, "release +12", "", 12},
      {K::Time, "time 4", "", 4},
      {K::SaveAs, "saveas out.qtr", "out.qtr", 0},
      {K::Exit, "exit", "", 0},
  };
  // The sizes are checked first so the loop below can index both arrays with the same i.
  ASSERT_EQ(parsed.Actions.size(), std::size(expected));
  for (std::size_t i = 0; i < parsed.Actions.size(); ++i) {
    SCOPED_TRACE(expected[i].Text);
    EXPECT_EQ(parsed.Actions[i].What, expected[i].What);
    EXPECT_EQ(parsed.Actions[i].Text, expected[i].Text);
    EXPECT_EQ(parsed.Actions[i].Path, expected[i].Path);
    EXPECT_EQ(parsed.Actions[i].Number, expected[i].Number);
  }
}

TEST(RunScript, BadScriptRunsNothingAndReportsItsLine) {
  std::vector<std::string> emitted;
  std::string error;
  const int status = viewer_script::RunScript("about\nopen-cancel\njump\n", *FindProgram("vespira"),
                                              [&](const std::string& line) { emitted.push_back(line); }, &error);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(emitted.empty());
  EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
}

// A dragged or released thumb takes any integer, clamped to Min..Max before the control sees it,
// so positions beyond 32 bits do not wrap around.
TEST(Session, DragAndReleaseClampToTheScrollBarRange) {
  const std::string& path = SharedRecording(OneMinuteFileSize).Path;
  Viewer viewer("calvora");
  viewer.Do("open " + path);
  // Calvora's bar runs 0..100, and 2^32 is clamped to 100; a plain 32-bit cast would have given 0.
  const auto atEnd = viewer.Do("release 4294967296");  // 2^32: would wrap to 0
  EXPECT_EQ(atEnd.Thumb, 100);
  EXPECT_EQ(atEnd.State.SavedScrollPosition, 100);
  // -4294967246 + 2^32 = 50, so truncating would land mid-bar; clamping gives Min, which is 0.
  const auto atStart = viewer.Do("release -4294967246");  // would wrap to 50
  EXPECT_EQ(atStart.Thumb, 0);
  EXPECT_EQ(atStart.State.SavedScrollPosition, 0);
  EXPECT_EQ(viewer.Do("drag 99999999999").Thumb, 0);  // a drag draws nothing; the thumb is held
}

// The frame's 576 points are long and checked elsewhere: "[...]" stands for them here.
std::string ElideFrames(std::string json) {
  // Each "points":[ key starts a polyline point list, and the first "]]" after it closes that
  // list's last point and the list itself.
  const std::string key = "\"points\":[";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    const std::size_t to = json.find("]]", from);
    // With no closing "]]" left, no later list can be closed either, so the scan stops.
    if (to == std::string::npos) break;
    std::size_t points = 1;
    // Points = 1 + the number of "],[" separators before the list's end; find returns npos when
    // none is left, and npos is never below to.
    for (std::size_t k = json.find("],[", from); k < to; k = json.find("],[", k + 1)) ++points;
    // Only 576-point lists, the frames, are elided. For example, the border's 11 points stay, and
    // for a frame everything from the first '[' through the last point's ']' becomes "...",
    // leaving "points":[...].
    if (points == 576) json.replace(from, to + 1 - from, "...");
  }
  return json;
}

TEST(RunScript, GoldenTraceOfOpenAboutCloseAndExit) {
  TempFolder dir;
  const std::string path = WriteRecording(dir.File("a.qtr"), {.FileSize = OneMinuteFileSize, .Title = "Gold\xE9n\x01\""});
  const std::string missing = dir.File("missing.qtr");
  // The trailing "about" after exit must produce no line, since RunScript stops once the session
  // has exited.
  const std::string script = "open-cancel\nopen " + path + "\nabout\nclose\nopen " + missing + "\nexit\nabout\n";
  std::vector<std::string> lines;
  ASSERT_EQ(viewer_script::RunScript(script, *FindProgram("calvora"),
                                     [&](const std::string& line) { lines.push_back(ElideFrames(line)); }, nullptr),
            0);

  // This is an 11-point polyline drawn whenever the window paints its frame area.
  const std::string border =
      R"({"op":"polyline","color":"#000000","points":[[2,10],[2,212],[-2,212],[2,212],[2,414],[577,414],[577,212],[581,212],[577,212],[577,10],[2,10]]})";
  const std::string fill = R"({"op":"fill","color":"#ffffff"})";
  const std::string frame = R"({"op":"polyline","color":"#000000","points":[...]})";
  const std::string zeroLabels = R"("labels":{"Label2":"0","Label4":"0","Label6":"0","MinLabel":"0","SecLabel":"0"})";
  // These sizes belong to the opened recording. Close and the failed open below leave them in the
  // state unchanged, while open turns false and pos becomes null.
  const std::string sizes =
      R"("FileSize":5292124,"CurrentOffset":5292124,"FrameStart":0,"DataEnd":5292092,"DataStart":92,"FrameSpan":176256,"ColumnStep":306,"SavedScrollPosition":0,"ScrollPending":false)";
  const std::string title = R"(["Gold)"
                            "\xC3\xA9"
                            R"(n\u0001\""])";
  // An open recording shows MinLabel "1" where the other states show "0", and its stream stands at
  // 176,132.
  const std::string opened = R"(,"rich":)" + title + R"(,"status":")" + path + R"(","thumb":0,"labels":{"Label2":"0","Label4":"0","Label6":"0","MinLabel":"1","SecLabel":"0"},"checked":2,"state":{"open":true,"pos":176132,)" +
                             sizes + R"(,"FileName":")" + path + R"("}})";
  const std::string failed = R"(,"rich":["Cannot open file."],"status":")" + missing + R"(","thumb":0,)" + zeroLabels +
                             R"(,"checked":2,"state":{"open":false,"pos":null,)" + sizes + R"(,"FileName":")" + missing +
                             R"("}})";
  // One line per action. Before any file is opened every size is 0 and FileName is "*.qtr". Open
  // draws border, fill, fill, border and the frame; close draws fill and border; the failed open
  // draws only the border.
  const std::vector<std::string> expected = {
      R"({"action":"open-cancel","canvas":[],"rich":[],"status":"","thumb":0,)" + zeroLabels +
          R"(,"checked":2,"state":{"open":false,"pos":null,"FileSize":0,"CurrentOffset":0,"FrameStart":0,"DataEnd":0,"DataStart":0,"FrameSpan":0,"ColumnStep":306,"SavedScrollPosition":0,"ScrollPending":false,"FileName":"*.qtr"}})",
      R"({"action":"open )" + path + R"(","canvas":[)" + border + "," + fill + "," + fill + "," + border + "," + frame + "]" + opened,
      R"({"action":"about","canvas":[])" + opened,
      R"({"action":"close","canvas":[)" + fill + "," + border + R"(],"rich":)" + title + R"(,"status":")" + path +
          R"(","thumb":0,)" + zeroLabels + R"(,"checked":2,"state":{"open":false,"pos":null,)" + sizes +
          R"(,"FileName":")" + path + R"("}})",
      R"({"action":"open )" + missing + R"(","canvas":[)" + border + "]" + failed,
      R"({"action":"exit","canvas":[])" + failed,
  };
  ASSERT_EQ(lines.size(), expected.size());  // nothing after exit
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// --- The tool as a process ------------------------------------------------------------------

struct ProcessResult {
  // -1 stays when the child did not exit normally, for example when it was killed by a signal.
  int Status = -1;
  std::string Out, Err;
};

ProcessResult RunTool(const TempFolder& dir, const std::string& arguments) {
  const std::string out = dir.File("out.txt");
  const std::string err = dir.File("err.txt");
  // The binary and the redirect targets are single-quoted. The arguments are pasted in as given,
  // so callers quote their own paths and may add shell redirections such as "<".
  const std::string command = std::string("'") + VIEWER_SCRIPT_BIN + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  ProcessResult result;
  // WIFEXITED and WEXITSTATUS decode the raw wait status that std::system returns on POSIX.
  result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // out.txt and err.txt are reused for each run in the folder, and each redirect truncates them
  // first.
  result.Out = ReadAll(out);
  result.Err = ReadAll(err);
  return result;
}

TEST(ViewerScriptTool, ExitStatusAndMessages) {
  TempFolder dir;
  const std::string bad = dir.File("bad.txt");
  std::ofstream(bad) << "about\n\nscroll 5\n";
  const std::string good = dir.File("good.txt");
  std::ofstream(good) << "# one action\nabout\n";

  const ProcessResult badRun = RunTool(dir, "calvora '" + bad + "'");
  EXPECT_EQ(badRun.Status, 2);
  EXPECT_EQ(badRun.Out, "");
  EXPECT_EQ(badRun.Err.rfind("viewer-script: line 3: ", 0), 0u) << badRun.Err;
  // The error is exactly one line on stderr, and stdout stays empty because nothing ran.
  EXPECT_EQ(std::count(badRun.Err.begin(), badRun.Err.end(), '\n'), 1);

  // "-" makes the tool read the script from stdin, which is redirected here from the file.
  const ProcessResult fromStdin = RunTool(dir, "vespira - <'" + good + "'");
  EXPECT_EQ(fromStdin.Status, 0);
  EXPECT_EQ(fromStdin.Out.rfind(R"({"action":"about","canvas":[],)", 0), 0u) << fromStdin.Out;
  EXPECT_EQ(std::count(fromStdin.Out.begin(), fromStdin.Out.end(), '\n'), 1);
  EXPECT_EQ(fromStdin.Err, "");

  // A script that cannot be read is an error, not an empty run.
  for (const std::string& arguments : {"calvora '" + dir.Path().string() + "'", "calvora '" + dir.File("none.txt") + "'",
                                       std::string("nosuchprogram")}) {
    SCOPED_TRACE(arguments);
    const ProcessResult run = RunTool(dir, arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.rfind("viewer-script: ", 0), 0u) << run.Err;
  }
}

}  // namespace
