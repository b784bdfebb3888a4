// qtr's picture module, loaded only by the commands that write pictures: a qtr moved together
// with its module (as an installation under any prefix is) finds it beside itself, and a
// missing or unusable module is one clear line and exit status 1, with nothing written and the
// other commands unaffected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qt/QtPictures.h"
#include "tests/support/TestRecordings.h"

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::WriteRecording;

namespace {

using testing_support::ReadAll;

struct Ran {
  int Status = -1;  // the exit status; -1 when the program did not exit
  std::string Err;
};

// Runs `program` with `args`, its standard error caught in a file of `dir`; a run that blocks
// is ended by an alarm.
Ran RunProgram(const TempFolder& dir, const std::string& program, const std::vector<std::string>& args) {
  const std::string err = dir.File("stderr.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    if (e < 0 || null < 0 || ::dup2(null, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    ::alarm(60);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {};
  Ran ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(err)};
  fs::remove(err);
  return ran;
}

struct ModuleCase {
  const char* Name;
  const char* Module;  // the file put where the moved qtr looks for its module; nullptr: none
  std::string Why;     // what the error says after the module's path; empty: the picture is written
};

const ModuleCase Cases[] = {
    {"TheBuiltModule", QTR_PICTURES_BUILT, ""},
    {"Missing", nullptr, "cannot open shared object file: No such file or directory"},
    {"NotALibrary", "text", "invalid ELF header"},
    {"OtherVersion", QTR_PICTURES_OTHER_VERSION, "it has version 0 of the picture interface, this qtr needs version " + std::to_string(platform::qt::PicturesVersion)},
    {"WithoutEntryPoints", QTR_PICTURES_WITHOUT_ENTRY_POINTS, "undefined symbol: QtrPicturesWritePng"},
};

class PictureModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(PictureModule, IsFoundBesideQtrOrRefusedInOneLine) {
  const ModuleCase& c = GetParam();
  TempFolder dir, prefix;
  // The module's place relative to qtr's folder, as the build tree and an installation have it.
  const fs::path built(QTR_BIN);
  const fs::path relative = fs::path(QTR_PICTURES_BUILT).lexically_relative(built.parent_path());
  const fs::path qtr = prefix.Path() / "bin" / "qtr";
  const fs::path module = (qtr.parent_path() / relative).lexically_normal();
  fs::create_directories(qtr.parent_path());
  fs::create_directories(module.parent_path());
  fs::copy_file(built, qtr);
  if (c.Module != nullptr && std::string(c.Module) == "text") {
    std::ofstream(module) << std::string(4096, 'x');
  } else if (c.Module != nullptr) {
    fs::copy_file(c.Module, module);
  }
  const std::string recording = WriteRecording(dir.File("take.qtr"), {.FileSize = 3'000'000});

  // Commands that draw no picture never load the module.
  EXPECT_EQ(RunProgram(dir, qtr.string(), {"info", recording}).Status, 0);

  for (const std::vector<std::string>& args : {std::vector<std::string>{"frame", recording, "-o", dir.File("frame.png")},
                                               std::vector<std::string>{"thumbnail", recording, dir.File("thumbnail.png")}}) {
    const std::string out = args[0] == "frame" ? dir.File("frame.png") : dir.File("thumbnail.png");
    const Ran ran = RunProgram(dir, qtr.string(), args);
    if (c.Why.empty()) {
      EXPECT_EQ(ran.Status, 0) << args[0] << ": " << ran.Err;
      EXPECT_EQ(ran.Err, "");
      EXPECT_TRUE(fs::is_regular_file(out)) << args[0];
    } else {
      EXPECT_EQ(ran.Status, 1) << args[0] << ": " << ran.Err;
      EXPECT_EQ(ran.Err, "qtr: cannot load the picture module " + module.string() + ": " + c.Why + "\n");
      EXPECT_FALSE(fs::exists(out)) << args[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Qtr, PictureModule, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.Name); });

}  // namespace
