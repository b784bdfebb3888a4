// Calvora's Save As: a byte-for-byte copy that becomes the open recording, the ".qtr" name
// rule, and the cases where nothing may be written or nothing may be lost: no recording open,
// the open recording's own file as the target, a copy that fails half way, what a replaced
// file keeps (mode, owner, group, other hard links, the symbolic link it was reached by), and
// a Save As killed at any moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "recording/SaveCopy.h"
#include "tests/support/TestRecordings.h"
#include "tests/navigation_scenarios.h"

using namespace testing_support;
using namespace nav_test;
namespace fs = std::filesystem;

namespace {

using testing_support::NamesIn;

constexpr char CannotSave[] = "Cannot save file.";

std::vector<unsigned char> BytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> Text(const std::string& text) { return {text.begin(), text.end()}; }

// After Save As has (re)opened a recording: its first frame drawn from DataStart, the after-draw
// action having put the stream back there.
void ExpectFirstFrameFromDataStart(const viewer_script::Snapshot& snap, const std::vector<unsigned char>& bytes) {
  ASSERT_EQ(FramesDrawn(snap).size(), 1u);
  EXPECT_TRUE(FrameStartsAt(FramesDrawn(snap)[0], ImageOf(bytes), 92, 8802, snap.State.ColumnStep));
  EXPECT_TRUE(snap.Open);
  EXPECT_EQ(snap.Pos, 92);
}

}  // namespace

TEST(SaveAs, CopiesTheRecordingByteForByteAndLeavesTheViewWhereItWas) {
  TempFolder dir;
  for (const int64_t size : {int64_t{92 + 512 * 400}, int64_t{92 + 512 * 400 + 300}}) {
    SCOPED_TRACE(size);
    const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = size});
    const std::vector<unsigned char> bytes = BytesOf(source);
    const std::string copy = dir.File("copy" + std::to_string(size) + ".qtr");

    Viewer viewer("calvora");
    viewer.Do("open " + source);
    const auto before = viewer.Do("scroll 1");
    const auto after = viewer.Do("saveas " + copy);

    EXPECT_EQ(BytesOf(copy), bytes);
    EXPECT_EQ(BytesOf(source), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    EXPECT_EQ(after.Status, copy);
    EXPECT_EQ(after.State.FileName, copy);
    ExpectFirstFrameFromDataStart(after, bytes);
    // Nothing else follows the new first frame.
    EXPECT_EQ(after.Thumb, before.Thumb);
    EXPECT_EQ(after.Labels, before.Labels);
    EXPECT_EQ(after.Rich, before.Rich);
    EXPECT_EQ(after.State.SavedScrollPosition, before.State.SavedScrollPosition);
    EXPECT_EQ(after.State.ScrollPending, before.State.ScrollPending);
    EXPECT_EQ(after.State.CurrentOffset, before.State.CurrentOffset);

    // The stream stands at DataStart: the next time per frame choice redraws from there.
    const auto time = viewer.Do("time 3");
    ASSERT_EQ(FramesDrawn(time).size(), 1u);
    EXPECT_TRUE(FrameStartsAt(FramesDrawn(time)[0], ImageOf(bytes), 92, 8802, 20));
    EXPECT_EQ(time.Thumb, 0);  // from 92
  }
}

TEST(SaveAs, NameRule) {
  TempFolder dir;
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 200'000});
  const std::vector<unsigned char> bytes = BytesOf(source);
  const std::string longFolder(200, 'd');
  fs::create_directory(dir.Path() / longFolder);
  const std::string longName = longFolder + "/" + std::string(200, 'n');

  struct Row {
    std::string Chosen, Saved;
  };
  const Row rows[] = {
      {"take1", "take1.qtr"}, {"take1.qtr", "take1.qtr"}, {"take1.QTR", "take1.QTR.qtr"},
      {"a.q", "a.q.qtr"},     {"qtr", "qtr.qtr"},         {longName, longName + ".qtr"},  // a path of 400 and more
  };
  Viewer viewer("calvora");
  viewer.Do("open " + source);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Chosen.substr(0, 20));
    const auto snap = viewer.Do("saveas " + dir.File(r.Chosen));
    EXPECT_EQ(BytesOf(dir.File(r.Saved)), bytes);
    EXPECT_EQ(snap.Status, dir.File(r.Saved));
    EXPECT_EQ(snap.State.FileName, dir.File(r.Saved));
    EXPECT_TRUE(snap.Open);
  }
  // Nothing else was written: no name without its ".qtr", no temporary file.
  EXPECT_EQ(NamesIn(dir.Path()),
            (std::set<std::string>{"source.qtr", "take1.qtr", "take1.QTR.qtr", "a.q.qtr", "qtr.qtr", longFolder}));
  EXPECT_EQ(NamesIn(dir.Path() / longFolder), std::set<std::string>{std::string(200, 'n') + ".qtr"});
}

// With no recording open the chosen file is neither created nor emptied; FileName is then
// opened again as it stands.
TEST(SaveAs, WithNoRecordingOpenWritesNothing) {
  TempFolder dir;
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 200'000});
  const std::string rejected = WriteRecording(dir.File("bad.qtr"), {.FileSize = 200'000, .Signature = "Xuentral(tm("});
  const std::string existing = dir.File("existing.qtr");
  const std::string fresh = dir.File("fresh.qtr");

  struct Row {
    const char* Name;
    std::vector<std::string> Before;
    std::string Reopened;  // the file drawn afterwards; empty: none
  };
  const Row rows[] = {
      {"before any Open", {}, ""},
      {"after Close", {"open " + source, "close"}, source},
      {"after a rejected Open", {"open " + rejected}, rejected},
  };
  for (const Row& r : rows) {
    for (const std::string& target : {fresh, existing}) {
      SCOPED_TRACE(std::string(r.Name) + ", " + target);
      std::ofstream(existing, std::ios::binary | std::ios::trunc) << "keep me";
      Viewer viewer("calvora");
      const auto before = r.Before.empty() ? viewer_script::Snapshot{} : viewer.Run(r.Before);
      const auto snap = viewer.Do("saveas " + target);

      EXPECT_FALSE(fs::exists(fresh));
      EXPECT_EQ(BytesOf(existing), Text("keep me"));
      EXPECT_EQ(snap.Status, before.Status);
      EXPECT_EQ(snap.State.FileName, r.Before.empty() ? "*.qtr" : r.Reopened);
      if (r.Reopened.empty()) {
        EXPECT_FALSE(snap.Open);
        ASSERT_EQ(snap.Canvas.size(), 2u);  // the paint box cleared and the border drawn
        EXPECT_EQ(snap.Canvas[1].Points.size(), 11u);
      } else {
        ExpectFirstFrameFromDataStart(snap, BytesOf(r.Reopened));
      }
    }
  }
}

// The open recording's own file by another name is still its own file: nothing is written,
// and the command goes on as after a copy.
TEST(SaveAs, OntoTheOpenRecordingsOwnFileKeepsItIntact) {
  TempFolder dir;
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 200'000});
  const std::vector<unsigned char> bytes = BytesOf(source);
  ASSERT_EQ(::link(source.c_str(), dir.File("hard.qtr").c_str()), 0);
  ASSERT_EQ(::symlink(source.c_str(), dir.File("soft.qtr").c_str()), 0);
  fs::create_directory(dir.Path() / "sub");

  for (const std::string& target : {source, dir.File("source"), dir.File("sub/../source.qtr"), dir.File("hard.qtr"),
                                    dir.File("soft.qtr")}) {
    SCOPED_TRACE(target);
    Viewer viewer("calvora");
    const auto before = viewer.Run({"open " + source, "scroll 1"});
    const auto snap = viewer.Do("saveas " + target);
    const std::string chosen = target.ends_with(".qtr") ? target : target + ".qtr";

    // Not even replaced by an equal copy: the hard link still joins both names.
    struct stat st {};
    ASSERT_EQ(::stat(source.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(BytesOf(source), bytes);
    EXPECT_EQ(snap.Status, chosen);
    EXPECT_EQ(snap.State.FileName, chosen);
    EXPECT_EQ(snap.Rich, before.Rich);
    ExpectFirstFrameFromDataStart(snap, bytes);
  }
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"source.qtr", "hard.qtr", "soft.qtr", "sub"}));
}

// A copy that cannot be completed leaves an existing target as it was and no temporary file;
// the view goes back to the first frame of the recording that was open, under its old name.
TEST(SaveAs, FailedCopyLosesNothing) {
  TempFolder dir;
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 300'000});
  const std::vector<unsigned char> bytes = BytesOf(source);
  const std::string target = dir.File("target.qtr");
  fs::create_directory(dir.Path() / "folder.qtr");

  // What the window must show after the failure; in a child process, the number of the first
  // check that failed.
  auto checkFailedSave = [&](const viewer_script::Snapshot& snap) -> int {
    if (snap.Rich.empty() || snap.Rich[0] != CannotSave) return 1;
    if (snap.Rich.size() != 2 || snap.Rich[1] != "Test recording") return 2;
    if (snap.Status != source || snap.State.FileName != source) return 3;
    const auto frames = FramesDrawn(snap);
    if (frames.size() != 1 || !FrameStartsAt(frames[0], ImageOf(bytes), 92, 8802, 306)) return 4;
    if (!snap.Open || snap.Pos != 92) return 5;
    return 0;
  };

  {
    SCOPED_TRACE("the file size limit is reached half way through the copy");
    std::ofstream(target, std::ios::binary) << "old content";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The default action would end the program; the application's start-up must turn the
      // signal into a failed write.
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{64 * 1024, 64 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
      Viewer viewer("calvora");
      viewer.Do("open " + source);
      ::_exit(checkFailedSave(viewer.Do("saveas " + target)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed in the child";
    EXPECT_EQ(BytesOf(target), Text("old content"));
  }
  for (const std::string& bad : {dir.File("missing/take.qtr"), dir.File("folder.qtr")}) {
    SCOPED_TRACE(bad);
    Viewer viewer("calvora");
    viewer.Do("open " + source);
    EXPECT_EQ(checkFailedSave(viewer.Do("saveas " + bad)), 0);
  }
  EXPECT_EQ(BytesOf(source), bytes);
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"source.qtr", "target.qtr", "folder.qtr"}));
  EXPECT_TRUE(fs::is_empty(dir.Path() / "folder.qtr"));
}

// A read error on the recording ends the copy as a failure: a stream that cannot be read
// (opened for appending) stands in for a failing disk.
TEST(SaveAs, ReadErrorEndsTheCopyAsAFailure) {
  TempFolder dir;
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 200'000});
  const std::string target = dir.File("target.qtr");
  std::ofstream(target, std::ios::binary) << "old content";
  std::FILE* unreadable = std::fopen(source.c_str(), "ab");
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(recording::CopyRecording(unreadable, target), recording::CopyResult::Failed);
  std::fclose(unreadable);
  EXPECT_EQ(BytesOf(target), Text("old content"));
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"source.qtr", "target.qtr"}));
}

// An empty file rejected by Open is opened again by Save As (nothing to copy, FileName reopened):
// FileSize 0, DataEnd -32, DataStart 0. Navigation on it must stay inside the file and the thumb
// arithmetic must not divide by zero.
TEST(SaveAs, ReopenedEmptyFileNavigatesSafely) {
  TempFolder dir;
  const std::string empty = dir.File("empty.qtr");
  std::ofstream(empty, std::ios::binary).close();
  Viewer viewer("calvora");
  viewer.Do("open " + empty);
  auto snap = viewer.Do("saveas " + dir.File("copy.qtr"));
  EXPECT_FALSE(fs::exists(dir.File("copy.qtr")));
  EXPECT_TRUE(snap.Open);
  EXPECT_EQ(snap.Canvas.size(), 2u);  // cleared, border; no frame from an empty file
  EXPECT_EQ(snap.Pos, 0);

  const std::vector<Point> flat = [] {
    std::vector<Point> points;
    for (int32_t c = 0; c < 576; ++c) points.push_back({2 + c, 412});
    return points;
  }();
  struct Row {
    const char* Action;
    int32_t Thumb;
    int64_t Pos;
    bool FlatFrame;  // a frame of zeros (one pass at "0.013 Second" makes 4,401 columns)
    Labels TimeIndex;
  };
  const Row rows[] = {
      {"scroll 1", 0, 0, false, {"0", "0", "-2002"}},
      {"scroll 0", 0, 0, false, {"0", "0", "-2002"}},
      {"scroll 3", 0, 0, false, {"0", "0", "-2002"}},
      {"scroll 2", 0, 0, false, {"0", "0", "-2002"}},
      {"release 50", 50, 0, false, {"0", "0", "-2002"}},
      {"time 4", 0, 0, true, {"0", "0", "-13"}},
      {"scroll 1", 0, 0, true, {"0", "0", "-13"}},
      {"release 100", 100, 1152, true, {"0", "0", "0"}},  // parked one FrameSpan on, past the end
      {"scroll 0", 0, 1152, true, {"0", "0", "0"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Action);
    snap = viewer.Do(r.Action);
    EXPECT_EQ(snap.Thumb, r.Thumb);
    EXPECT_EQ(snap.Pos, r.Pos);
    EXPECT_EQ(FramesDrawn(snap), r.FlatFrame ? std::vector<std::vector<Point>>{flat} : std::vector<std::vector<Point>>{});
    EXPECT_EQ(TimeIndexOf(snap), r.TimeIndex);
  }
}

namespace {

// The umask in force for the life of the guard; the process's own one afterwards.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(saved_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t saved_;
};

// A group this process may give its files other than its own: 65534 as root, else one of its
// supplementary groups (its own group when it has none).
gid_t AnotherGroup() {
  if (::geteuid() == 0) return 65534;
  std::array<gid_t, 256> groups{};
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] != ::getegid()) return groups[static_cast<std::size_t>(i)];
  return ::getegid();
}

// What stands at the chosen name before Save As. The file written is always "target.qtr"; a
// link case saves to "link.qtr", a symbolic link to it.
enum class Target { New, Existing, OtherGroup, OtherOwner, SecondHardLink, SymbolicLink, DanglingLink };

struct AttributeCase {
  const char* Name;
  Target What;
  mode_t Umask;     // in force during Save As
  mode_t Existing;  // the existing file's mode
  mode_t Expected;  // the mode of the file written
};

class SaveAsKeeps : public testing::TestWithParam<AttributeCase> {};

// Decided behaviour: the copy replaces the chosen name's file by a new file that carries its
// permission bits, owner and group; other hard links of the replaced file keep the old
// recording (the chosen name gets the copy); a symbolic link is followed, the file it names
// is replaced (or made) and the link stays a link.
TEST_P(SaveAsKeeps, ModeOwnerGroupAndLinks) {
  const AttributeCase& c = GetParam();
  TempFolder dir;
  const UmaskGuard umask(c.Umask);
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 200'000});
  const std::string file = dir.File("target.qtr");
  const bool viaLink = c.What == Target::SymbolicLink || c.What == Target::DanglingLink;
  const std::string chosen = viaLink ? dir.File("link.qtr") : file;
  std::set<std::string> names{"source.qtr", "target.qtr"};

  if (c.What != Target::New && c.What != Target::DanglingLink) {
    std::ofstream(file, std::ios::binary) << "old recording";
    ASSERT_EQ(::chmod(file.c_str(), c.Existing), 0);
  }
  const bool root = ::geteuid() == 0;
  switch (c.What) {
    case Target::OtherGroup: ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), AnotherGroup()), 0); break;
    case Target::OtherOwner: ASSERT_EQ(::chown(file.c_str(), root ? 65534 : ::geteuid(), AnotherGroup()), 0); break;
    case Target::SecondHardLink: ASSERT_EQ(::link(file.c_str(), dir.File("other.qtr").c_str()), 0); names.insert("other.qtr"); break;
    case Target::SymbolicLink:
    case Target::DanglingLink: ASSERT_EQ(::symlink("target.qtr", chosen.c_str()), 0); names.insert("link.qtr"); break;
    default: break;
  }
  struct stat before {};
  const bool existed = ::stat(file.c_str(), &before) == 0;

  Viewer viewer("calvora");
  viewer.Do("open " + source);
  const auto snap = viewer.Do("saveas " + chosen);
  EXPECT_EQ(snap.Status, chosen);
  ASSERT_FALSE(snap.Rich.empty());
  EXPECT_NE(snap.Rich[0], CannotSave);

  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, c.Expected) << std::oct << (after.st_mode & 07777);
  EXPECT_EQ(after.st_uid, existed ? before.st_uid : ::geteuid());
  EXPECT_EQ(after.st_gid, existed ? before.st_gid : ::getegid());
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(BytesOf(file), BytesOf(source));
  if (c.What == Target::SecondHardLink) {
    EXPECT_EQ(BytesOf(dir.File("other.qtr")), Text("old recording"));
  }
  if (viaLink) {
    std::error_code error;
    EXPECT_TRUE(fs::is_symlink(chosen));
    EXPECT_EQ(fs::read_symlink(chosen, error), "target.qtr");
  }
  EXPECT_EQ(NamesIn(dir.Path()), names);  // and no temporary file
}

INSTANTIATE_TEST_SUITE_P(
    Target, SaveAsKeeps,
    testing::Values(AttributeCase{"NewFileUmask022", Target::New, 022, 0, 0644},
                    AttributeCase{"NewFileUmask077", Target::New, 077, 0, 0600},
                    AttributeCase{"NewFileUmask002", Target::New, 002, 0, 0664},
                    AttributeCase{"Existing0600", Target::Existing, 022, 0600, 0600},
                    AttributeCase{"Existing0640", Target::Existing, 022, 0640, 0640},
                    AttributeCase{"Existing0604", Target::Existing, 077, 0604, 0604},
                    AttributeCase{"ExistingReadOnly0444", Target::Existing, 022, 0444, 0444},
                    AttributeCase{"OfAnotherGroup", Target::OtherGroup, 022, 0640, 0640},
                    AttributeCase{"OfAnotherOwnerAsRoot", Target::OtherOwner, 022, 0600, 0600},
                    AttributeCase{"WithASecondHardLink", Target::SecondHardLink, 022, 0640, 0640},
                    AttributeCase{"SymbolicLinkTo0600", Target::SymbolicLink, 022, 0600, 0600},
                    AttributeCase{"SymbolicLinkToNoFileYet", Target::DanglingLink, 027, 0, 0640}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.Name); });

// --- A killed Save As -------------------------------------------------------------------------

constexpr int64_t LargeRecording = int64_t{192} << 20;  // long enough to be killed while copying

// When the child saving the large recording is killed: after so many bytes of the copy were
// written (before it was given a name), or after Save As has returned.
struct KillCase {
  const char* Name;
  bool TargetExists;
  int64_t WrittenBytes;  // -1: after Save As returned
};

// The size of the file that process `child` is writing into `folder` (any file it holds open
// there other than `source`); -1 when it holds none.
int64_t SizeBeingWritten(pid_t child, const fs::path& folder, const std::string& source) {
  std::error_code error;
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
    const std::string link = fs::read_symlink(entry.path(), error).string();
    if (error || link.rfind(prefix, 0) != 0 || link == source) continue;
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
  }
  return -1;
}

// True when the two files hold the same bytes, compared a block at a time.
bool SameContent(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  std::vector<char> bx(1 << 20), by(1 << 20);
  while (x && y) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
  }
  return !x && !y;
}

class SaveAsKilled : public testing::TestWithParam<KillCase> {};

TEST_P(SaveAsKilled, LeavesTheOldTargetOrTheWholeCopyAndNothingElse) {
  const KillCase& c = GetParam();
  TempFolder dir;
  // The header and a little data, then a hole: a large recording that costs no disk.
  const std::string source = WriteRecording(dir.File("source.qtr"), {.FileSize = 4096});
  ASSERT_EQ(::truncate(source.c_str(), LargeRecording), 0);
  const std::string target = dir.File("target.qtr");
  if (c.TargetExists) std::ofstream(target, std::ios::binary) << "old recording";

  int returned[2];
  ASSERT_EQ(::pipe(returned), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(returned[0]);
    Viewer viewer("calvora");
    viewer.Do("open " + source);
    viewer.Do("saveas " + target);
    (void)!::write(returned[1], "s", 1);
    for (;;) ::pause();
  }
  ::close(returned[1]);
  // Watch the copy grow until it has the bytes asked for; a copy that ends first is simply
  // killed later than asked, which must leave a sound folder all the same.
  pollfd done{returned[0], POLLIN, 0};
  for (;;) {
    const bool saveAsReturned = ::poll(&done, 1, c.WrittenBytes < 0 ? -1 : 0) > 0;
    if (saveAsReturned || (c.WrittenBytes >= 0 && SizeBeingWritten(child, dir.Path(), source) >= c.WrittenBytes)) break;
    ::usleep(200);
  }
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(returned[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  const std::set<std::string> names = NamesIn(dir.Path());
  if (names.count("target.qtr") == 0) {
    EXPECT_FALSE(c.TargetExists) << "the old target was lost";
    EXPECT_EQ(names, std::set<std::string>{"source.qtr"});
  } else {
    EXPECT_EQ(names, (std::set<std::string>{"source.qtr", "target.qtr"}));
    const bool old = c.TargetExists && fs::file_size(target) < 100 && BytesOf(target) == Text("old recording");
    EXPECT_TRUE(old || SameContent(target, source)) << "a partial copy has the target's name";
  }
  if (c.WrittenBytes < 0) {
    EXPECT_TRUE(SameContent(target, source));
  }
}

INSTANTIATE_TEST_SUITE_P(Moment, SaveAsKilled,
                         testing::Values(KillCase{"CopyStartedOverATarget", true, 1 << 20},
                                         KillCase{"CopyHalfWrittenOverATarget", true, LargeRecording / 2},
                                         KillCase{"CopyWrittenOverATarget", true, LargeRecording},
                                         KillCase{"SaveAsReturnedOverATarget", true, -1},
                                         KillCase{"CopyHalfWrittenToANewName", false, LargeRecording / 2},
                                         KillCase{"SaveAsReturnedToANewName", false, -1}),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.Name); });

}  // namespace
