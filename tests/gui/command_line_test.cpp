// The programs' command lines: --help and --version answer on standard output with status 0,
// and an unknown option or a second file gets the usage on standard error with status 2, all
// without a window (the built programs run as processes with no display, where a window could
// not open); the reading of a command line into Qt's options and the file to open; and the
// start ending by itself once painted, for measuring it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Program.h"
#include "platform/qt/QtApplication.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

namespace {

struct Finished {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// Runs the built program with no display in its environment and waits for it to end.
Finished RunWithoutDisplay(const platform::Program& program, const std::vector<std::string>& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
  QStringList words;
  for (const std::string& argument : arguments) words.append(QString::fromStdString(argument));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(QTR_PROGRAM_DIR "/") + QString::fromLatin1(program.Name.data(), static_cast<qsizetype>(program.Name.size())), words);
  process.waitForFinished(-1);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

enum class Answer { Usage, Version, UsageError };

struct CommandRow {
  const char* Name;
  std::vector<std::string> Arguments;
  Answer Expected;
  const char* Problem = "";  // for a usage error: the line before the usage
};

void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.Name; }

const CommandRow CommandRows[] = {
    {"help", {"--help"}, Answer::Usage},
    {"h", {"-h"}, Answer::Usage},
    {"help after a file and Qt options", {"take.qtr", "-platform", "xcb", "-style=Fusion", "--help"}, Answer::Usage},
    {"version", {"--version"}, Answer::Version},
    {"unknown option", {"--verbose"}, Answer::UsageError, "unknown option '--verbose'"},
    {"unknown option before help", {"-x", "--help"}, Answer::UsageError, "unknown option '-x'"},
    {"Qt option without its value", {"-style"}, Answer::UsageError, "option '-style' needs a value"},
    {"two files", {"a.qtr", "b.qtr"}, Answer::UsageError, "only one file can be opened"},
    {"a second file after the end of the options", {"a.qtr", "--", "--help"}, Answer::UsageError, "only one file can be opened"},
};

class CommandLine : public testing::TestWithParam<std::tuple<const platform::Program*, CommandRow>> {};

}  // namespace

TEST_P(CommandLine, AnswersWithoutAWindow) {
  const auto& [program, row] = GetParam();
  const Finished finished = RunWithoutDisplay(*program, row.Arguments);
  const std::string usage = platform::qt::Usage(*program);
  const std::string name(program->Name);
  ASSERT_EQ(usage.rfind("Usage: " + name + " [OPTION]... [FILE]\n", 0), 0u) << usage;
  switch (row.Expected) {
    case Answer::Usage:
      EXPECT_EQ(finished.Exit, 0);
      EXPECT_EQ(finished.Out, usage);
      EXPECT_EQ(finished.Err, "");
      break;
    case Answer::Version:
      EXPECT_EQ(finished.Exit, 0);
      EXPECT_EQ(finished.Out, name + " " + platform::Version + "\n");
      EXPECT_EQ(finished.Err, "");
      break;
    case Answer::UsageError:
      EXPECT_EQ(finished.Exit, 2);
      EXPECT_EQ(finished.Out, "");
      EXPECT_EQ(finished.Err, name + ": " + row.Problem + "\n" + usage);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EachProgram, CommandLine, testing::Combine(testing::ValuesIn(testing_support::AllPrograms()), testing::ValuesIn(CommandRows)),
                         [](const auto& info) {
                           return testing_support::RowName(std::string(std::get<0>(info.param)->Name) + " " + std::get<1>(info.param).Name);
                         });

// The usage names every option the command line takes, each on a line of its own.
TEST(CommandLineUsage, ListsTheOptionsTaken) {
  const std::string usage = platform::qt::Usage(testing_support::ProgramNamed("vespira"));
  for (const char* option : {"  -h, --help ", "      --version ", "  -- ", "  -platform NAME[:OPTIONS] ", "  -display DISPLAY ",
                             "  -style STYLE ", "  -stylesheet FILE ", "  -session ID "})
    EXPECT_NE(usage.find(std::string("\n") + option), std::string::npos) << option;
}

TEST(CommandLineReading, QtOptionsGoToQtAndTheRestIsTheFile) {
  using Ask = platform::qt::CommandLine::Ask;
  const struct {
    std::vector<const char*> Arguments;  // after the program's name
    Ask What;
    std::vector<std::string> QtOptions;
    std::vector<std::string> Operands;
  } cases[] = {
      {{}, Ask::Run, {}, {}},
      {{"take.qtr"}, Ask::Run, {}, {"take.qtr"}},
      {{"-platform", "offscreen", "take.qtr"}, Ask::Run, {"-platform", "offscreen"}, {"take.qtr"}},
      {{"--platform", "xcb", "-display", ":1"}, Ask::Run, {"--platform", "xcb", "-display", ":1"}, {}},
      {{"-style=Fusion", "--stylesheet", "look.qss", "-session", "1a2b"}, Ask::Run, {"-style=Fusion", "--stylesheet", "look.qss", "-session", "1a2b"}, {}},
      {{"-platform", "--help"}, Ask::Run, {"-platform", "--help"}, {}},  // a value, whatever it looks like
      {{"--", "-style", "--help"}, Ask::Run, {}, {"-style", "--help"}},  // after "--" only names
      {{"-", ""}, Ask::Run, {}, {"-", ""}},                              // "-" and "" are names
      {{"--version", "--help"}, Ask::Version, {}, {}},
      {{"-platform=xcb"}, Ask::UsageError, {}, {}},  // Qt takes no '=' for this one
      {{"-style="}, Ask::UsageError, {}, {}},
      {{"-stylesheet"}, Ask::UsageError, {}, {}},
      {{"---help"}, Ask::UsageError, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"calvora"};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    const platform::qt::CommandLine line = platform::qt::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* argument : c.Arguments) shown += std::string(" ") + argument;
    SCOPED_TRACE("calvora" + shown);
    EXPECT_EQ(line.What, c.What) << line.Problem;
    if (c.What != Ask::Run) continue;
    EXPECT_EQ(line.QtOptions, c.QtOptions);
    EXPECT_EQ(line.Operands, c.Operands);
  }
}

// The benchmarks time a start as far as the window painted with what the start asked for: with
// QTR_QUIT_WHEN_SHOWN in the environment the program ends there by itself, status 0, also when
// the start shows a message (a file that is not a recording) instead of a frame.
TEST(QuitWhenShown, EndsTheProgramOnceTheStartIsPainted) {
  testing_support::TempFolder folder;
  testing_support::RecordingSpec spec;
  spec.FileSize = 92 + 88200 * 3 + 32;
  const std::string recording = testing_support::WriteRecording(folder.File("take.qtr"), spec);
  const std::string notARecording = folder.File("notes.txt");
  std::FILE* notes = std::fopen(notARecording.c_str(), "wb");
  ASSERT_NE(notes, nullptr);
  std::fputs("not a recording\n", notes);
  std::fclose(notes);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QTR_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
  for (const platform::Program* program : testing_support::AllPrograms()) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {recording}, {notARecording}}) {
      SCOPED_TRACE(std::string(program->Name) + (arguments.empty() ? "" : " " + arguments.front()));
      QStringList words;
      for (const std::string& argument : arguments) words.append(QString::fromStdString(argument));
      QProcess process;
      process.setProcessEnvironment(environment);
      process.start(QStringLiteral(QTR_PROGRAM_DIR "/") + QString::fromLatin1(program->Name.data(), static_cast<qsizetype>(program->Name.size())),
                    words);
      const bool ended = process.waitForFinished(60000);
      if (!ended) process.kill();
      ASSERT_TRUE(ended) << "still running after a minute";
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
  }
}
