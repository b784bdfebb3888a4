// Files that change or refuse themselves under the viewer: a recording truncated while it is
// open, and a file without read permission (checked as an unprivileged user, also when the tests
// run as root). Whatever the file does, every action completes, frames are whole or not drawn
// at all, and the thumb stays in range.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/TestRecordings.h"

using namespace testing_support;

namespace {

constexpr int64_t OneMinute = 5'292'124;

}  // namespace

TEST(HostileInput, RecordingTruncatedWhileOpen) {
  TempFolder dir;
  const int64_t cuts[] = {1'000'000, 100'000, 50, 0};
  const struct {
    const char* Program;
    int32_t Max;
    std::vector<std::string> Actions;
  } programs[] = {
      {"calvora", 100, {"scroll 1", "scroll 0", "scroll 3", "scroll 2", "release 50", "release 100", "time 4", "time 1", "scroll 1", "time 2", "release 0", "saveas " + dir.File("copy")}},
      {"vespira", 1000, {"scroll 1", "scroll 0", "scroll 3", "scroll 2", "release 500", "release 1000", "scroll 1", "release 0"}},
  };
  for (const auto& p : programs) {
    for (const int64_t cut : cuts) {
      SCOPED_TRACE(testing::Message() << p.Program << " cut to " << cut);
      const std::string path = WriteRecording(dir.File("rec.qtr"), {.FileSize = OneMinute});
      Viewer viewer(p.Program);
      viewer.Do("open " + path);
      viewer.Do("scroll 1");
      std::filesystem::resize_file(path, static_cast<std::uintmax_t>(cut));
      for (const std::string& action : p.Actions) {
        SCOPED_TRACE(action);
        const viewer_script::Snapshot snap = viewer.Do(action);
        EXPECT_GE(snap.Thumb, 0);
        EXPECT_LE(snap.Thumb, p.Max);
        if (snap.Pos) {
          EXPECT_GE(*snap.Pos, 0);
        }
        for (const platform::CanvasOp& op : snap.Canvas) {
          if (op.Op == platform::CanvasOp::Kind::Polyline) {
            EXPECT_TRUE(op.Points.size() == 11 || op.Points.size() == 576);
          }
        }
      }
      // The copy of a truncated recording holds what is left of it, byte for byte.
      if (std::string(p.Program) == "calvora") {
        ASSERT_TRUE(std::filesystem::exists(dir.File("copy.qtr")));
        EXPECT_EQ(std::filesystem::file_size(dir.File("copy.qtr")), static_cast<std::uintmax_t>(cut));
        std::filesystem::remove(dir.File("copy.qtr"));
      }
    }
  }
}

// Root reads every file, so the check runs in a child process that is no longer root: it drops
// to the unprivileged user and group 65534. The folder is opened to everyone, so that only the
// file's own permission can stop the read; a readable file beside it still opens, which shows
// that the child and the folder are set up right. The child reports each failed check on
// standard error and exits 1.
TEST(HostileInput, FileWithoutReadPermissionCannotBeOpened) {
  namespace fs = std::filesystem;
  TempFolder dir;
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string locked = WriteRecording(dir.File("locked.qtr"), {.FileSize = OneMinute});
  const std::string readable = WriteRecording(dir.File("readable.qtr"), {.FileSize = OneMinute});
  fs::permissions(locked, fs::perms::none);
  fs::permissions(readable, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr id_t Unprivileged = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(Unprivileged) != 0 || ::setuid(Unprivileged) != 0)) {
      std::perror("dropping to user 65534");
      ::_exit(2);
    }
    bool passed = true;
    auto check = [&passed](bool ok, const char* program, const std::string& path, const char* what) {
      if (!ok) std::fprintf(stderr, "%s, open %s: %s\n", program, path.c_str(), what);
      passed = passed && ok;
    };
    for (const char* program : {"calvora", "vespira"}) {
      const viewer_script::Snapshot refused = Viewer(program).Do("open " + locked);
      check(!refused.Open, program, locked, "opened");
      check(refused.Rich == std::vector<std::string>{"Cannot open file."}, program, locked, "no \"Cannot open file.\"");
      check(refused.Status == locked, program, locked, "the status bar does not show the path");
      check(Viewer(program).Do("open " + readable).Open, program, readable, "not opened");
    }
    ::_exit(passed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's standard error says which check failed";
}
