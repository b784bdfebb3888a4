// Every file a qtr command writes is written whole or not at all, run as the built program the
// way a user or a script runs it: each writing command crossed with the state of its target
// (new, an existing file, the file-size limit reached, a character device, a FIFO, a folder),
// a large recording killed while it is written, and viewer-script's trace that cannot be written
// or script that cannot be read.
//
// A command that blocks would hang the suite: every child gets an alarm far beyond what any of
// these runs takes, so that a hang ends as a failure (the child killed by SIGALRM) instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestRecordings.h"

using testing_support::TempFolder;
using testing_support::WriteRecording;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadAll;
using testing_support::NamesIn;

constexpr unsigned HangGuardSeconds = 120;
constexpr char OldContent[] = "old content";

// What a child's standard streams are and the file-size limit it runs under.
struct Io {
  std::string In = "/dev/null";
  std::string Out = "/dev/null";  // created when missing
  std::optional<rlim_t> FileSizeLimit = std::nullopt;
};

struct Child {
  pid_t Pid = -1;
  int Err = -1;  // the read end of its standard error
};

struct Ended {
  bool Exited = false;
  int Status = -1;  // the exit status, when it exited
  int Signal = 0;   // the signal that ended it otherwise
  std::string Err;  // its standard error
};

// Starts `program` with `args`. Under a file-size limit SIGXFSZ is at its default, which ends a
// process: the program must turn it into a failed write itself.
Child Start(const std::string& program, const std::vector<std::string>& args, const Io& io = {}) {
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(io.In.c_str(), O_RDONLY);
    const int out = ::open(io.Out.c_str(), O_WRONLY | O_CREAT, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
    if (io.FileSizeLimit) {
      const rlimit limit{*io.FileSizeLimit, *io.FileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    std::signal(SIGXFSZ, SIG_DFL);
    ::alarm(HangGuardSeconds);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  if (pid < 0) {
    ::close(err[0]);
    return {};
  }
  return {pid, err[0]};
}

Ended Finish(const Child& child) {
  Ended ended;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(child.Err, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
    if (count > 0) ended.Err.append(buffer, static_cast<std::size_t>(count));
  ::close(child.Err);
  int status = 0;
  while (::waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  ended.Exited = WIFEXITED(status);
  ended.Status = ended.Exited ? WEXITSTATUS(status) : -1;
  ended.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ended;
}

Ended RunProgram(const std::string& program, const std::vector<std::string>& args, const Io& io = {}) {
  const Child child = Start(program, args, io);
  if (child.Pid < 0) return {};
  return Finish(child);
}

std::string Describe(const Ended& e) {
  return e.Exited ? "exit " + std::to_string(e.Status) + ", stderr: " + e.Err
                  : "ended by signal " + std::to_string(e.Signal) + ", stderr: " + e.Err;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- The commands that write a file ---

constexpr int64_t SynthSeconds = 5;
constexpr int64_t SynthSize = 92 + SynthSeconds * 88200 + 32;

// A recording cut short has the wrong size; the signature sits at byte 44.
bool CompleteRecording(const std::string& bytes, int64_t size) {
  return static_cast<int64_t>(bytes.size()) == size && bytes.compare(44, 12, "Quentral(tm)") == 0;
}

// A WAV file's RIFF chunk is sized when the file is finished.
bool CompleteWav(const std::string& bytes) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  uint32_t riff = 0;
  for (int i = 3; i >= 0; --i) riff = riff * 256 + static_cast<unsigned char>(bytes[4 + static_cast<std::size_t>(i)]);
  return riff + 8 == bytes.size();
}

// A PNG file begins with its signature and ends with its IEND chunk.
bool CompletePng(const std::string& bytes) {
  static const std::string Signature("\x89PNG\r\n\x1a\n", 8);
  static const std::string End("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return bytes.compare(0, Signature.size(), Signature) == 0 && EndsWith(bytes, End);
}

struct Command {
  const char* Name;
  const char* TargetName;
  // The arguments that write `target`, from the recording `input` where the command reads one
  // (with --force where the command keeps an existing target without it).
  std::function<std::vector<std::string>(const std::string& input, const std::string& target)> Args;
  std::function<bool(const std::string& bytes)> Complete;
};

const Command Commands[] = {
    {"synth", "made.qtr",
     [](const std::string&, const std::string& target) -> std::vector<std::string> {
       return {"synth", "--seconds", std::to_string(SynthSeconds), target};
     },
     [](const std::string& bytes) { return CompleteRecording(bytes, SynthSize); }},
    {"export", "samples.wav",
     [](const std::string& input, const std::string& target) -> std::vector<std::string> {
       return {"export", input, "-o", target, "--force"};
     },
     CompleteWav},
    {"frame", "frame.png",
     [](const std::string& input, const std::string& target) -> std::vector<std::string> {
       return {"frame", input, "-o", target, "--force"};
     },
     CompletePng},
    {"thumbnail", "thumbnail.png",
     [](const std::string& input, const std::string& target) -> std::vector<std::string> {
       return {"thumbnail", input, target};
     },
     CompletePng},
};

enum class Target { New, Existing, FileSizeLimit, CharDevice, Fifo, Folder };

const char* NameOf(Target t) {
  switch (t) {
    case Target::New: return "New";
    case Target::Existing: return "Existing";
    case Target::FileSizeLimit: return "FileSizeLimit";
    case Target::CharDevice: return "CharDevice";
    case Target::Fifo: return "Fifo";
    case Target::Folder: return "Folder";
  }
  return "?";
}

// Below any file these commands write, so that the limit falls inside the write.
constexpr rlim_t SmallFileSizeLimit = 512;

// What the target is as a directory entry: a device or FIFO must still be the same node after.
struct Node {
  mode_t Mode = 0;
  dev_t Rdev = 0;
  ino_t Ino = 0;
  bool operator==(const Node&) const = default;
};

Node NodeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {st.st_mode, st.st_rdev, st.st_ino};
}

class SafeWrite : public testing::TestWithParam<std::tuple<std::size_t, Target>> {};

TEST_P(SafeWrite, TargetHoldsTheOldOrTheWholeNewContentAndNothingElseIsLeft) {
  const Command& command = Commands[std::get<0>(GetParam())];
  const Target state = std::get<1>(GetParam());
  TempFolder inputs, dir;
  // 61 seconds: a whole frame at every time per frame.
  const std::string input = WriteRecording(inputs.File("input.qtr"), {.FileSize = 92 + 61 * 88200 + 32});
  const std::string target = dir.File(command.TargetName);

  Io io;
  switch (state) {
    case Target::New: break;
    case Target::Existing: std::ofstream(target, std::ios::binary) << OldContent; break;
    case Target::FileSizeLimit:
      std::ofstream(target, std::ios::binary) << OldContent;
      io.FileSizeLimit = SmallFileSizeLimit;
      break;
    case Target::CharDevice:
      // A node like /dev/full (writes fail, the node must stay). Making one takes root; without
      // it a symbolic link to /dev/full stands in, and must stay that link.
      if (::mknod(target.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        ASSERT_EQ(errno, EPERM);
        fs::create_symlink("/dev/full", target);
      }
      break;
    case Target::Fifo: ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0); break;
    case Target::Folder: fs::create_directory(target); break;
  }
  const Node before = NodeOf(target);

  const Ended run = RunProgram(QTR_BIN, command.Args(input, target), io);
  ASSERT_TRUE(run.Exited) << Describe(run);

  const bool writes = state == Target::New || state == Target::Existing;
  if (writes) {
    EXPECT_EQ(run.Status, 0) << Describe(run);
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_TRUE(command.Complete(ReadAll(target))) << "the written file is not complete";
  } else {
    EXPECT_EQ(run.Status, 1) << Describe(run);
    // One line, naming the target and why.
    EXPECT_EQ(run.Err.rfind("qtr: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(target), std::string::npos) << run.Err;
    EXPECT_TRUE(EndsWith(run.Err, "\n") && run.Err.find('\n') == run.Err.size() - 1) << run.Err;
    const std::string why = state == Target::FileSizeLimit ? std::strerror(EFBIG) : "not a regular file";
    EXPECT_NE(run.Err.find(why), std::string::npos) << run.Err;
  }
  switch (state) {
    case Target::FileSizeLimit: EXPECT_EQ(ReadAll(target), OldContent); break;
    case Target::CharDevice:
    case Target::Fifo: EXPECT_EQ(NodeOf(target), before) << "the node was replaced or removed"; break;
    case Target::Folder:
      EXPECT_EQ(NodeOf(target), before);
      EXPECT_TRUE(fs::is_empty(target));
      break;
    default: break;
  }
  // No temporary file, no second name.
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{command.TargetName});
  EXPECT_EQ(NamesIn(inputs.Path()), std::set<std::string>{"input.qtr"});
}

INSTANTIATE_TEST_SUITE_P(Commands, SafeWrite,
                         testing::Combine(testing::Range<std::size_t>(0, std::size(Commands)),
                                          testing::Values(Target::New, Target::Existing, Target::FileSizeLimit,
                                                          Target::CharDevice, Target::Fifo, Target::Folder)),
                         [](const testing::TestParamInfo<SafeWrite::ParamType>& info) {
                           return std::string(Commands[std::get<0>(info.param)].Name) + "_" + NameOf(std::get<1>(info.param));
                         });

// --- A large recording killed while it is written ---

// The size of the file a process is writing in `folder` (the one open file there), if it has one.
std::optional<off_t> PendingSize(pid_t pid, const fs::path& folder) {
  std::error_code error;
  const std::string prefix = folder.string() + "/";
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path link = fs::read_symlink(fd.path(), error);
    if (error || link.string().rfind(prefix, 0) != 0) continue;
    struct stat st {};
    if (::stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
  }
  return std::nullopt;
}

// The recording has its full size, its signature and its tail: the last bytes written.
bool CompleteLargeRecording(const std::string& path, int64_t size) {
  std::error_code error;
  if (fs::file_size(path, error) != static_cast<std::uintmax_t>(size) || error) return false;
  std::ifstream in(path, std::ios::binary);
  std::string head(92, '\0'), tail(32, '\0');
  in.read(head.data(), 92);
  in.seekg(size - 32);
  in.read(tail.data(), 32);
  return in.good() && head.compare(44, 12, "Quentral(tm)") == 0 && tail.rfind("qtr synth tail", 0) == 0;
}

TEST(SafeWriteKill, AKilledSynthLeavesTheOldFileOrNothing) {
  constexpr int64_t Size = 200'000'000;
  // When to kill: once the file being written has this many bytes (0: as soon as it exists);
  // none: let it finish. A run that finishes first is simply complete.
  const std::optional<off_t> moments[] = {0, 1 << 20, 64 << 20, 160 << 20, std::nullopt};
  for (const bool existed : {false, true}) {
    for (const auto& moment : moments) {
      SCOPED_TRACE(testing::Message() << (existed ? "existing" : "new") << " target, killed at "
                                      << (moment ? std::to_string(*moment) : std::string("never")));
      TempFolder dir;
      const std::string target = dir.File("large.qtr");
      if (existed) std::ofstream(target, std::ios::binary) << OldContent;
      const Child child = Start(QTR_BIN, {"synth", "--bytes", std::to_string(Size), "--signal", "silence", target});
      ASSERT_GT(child.Pid, 0);
      if (moment) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(child.Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
          const std::optional<off_t> size = PendingSize(child.Pid, dir.Path());
          if (size && *size >= *moment) {
            ::kill(child.Pid, SIGKILL);
            break;
          }
          ::usleep(200);
        }
      }
      const Ended run = Finish(child);
      if (run.Exited) {
        EXPECT_EQ(run.Status, 0) << Describe(run);
      } else {
        EXPECT_EQ(run.Signal, SIGKILL) << Describe(run);
      }
      const std::set<std::string> names = NamesIn(dir.Path());
      EXPECT_TRUE(names.empty() || names == std::set<std::string>{"large.qtr"}) << "a temporary file was left";
      const bool complete = CompleteLargeRecording(target, Size);
      if (run.Exited) {
        EXPECT_TRUE(complete);
      } else if (!complete && existed) {
        EXPECT_EQ(ReadAll(target), OldContent);
      } else if (!complete) {
        EXPECT_FALSE(fs::exists(target)) << "a partial recording was left";
      }
    }
  }
}

// --- viewer-script's trace and script ---

TEST(ViewerScriptFailures, AnOutputOrInputThatFailsIsNeverSuccess) {
  TempFolder dir;
  const std::string script = dir.File("script.txt");
  std::ofstream(script) << "about\n";
  const std::string trace = dir.File("trace.txt");
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    Io Streams;
    int Status;
    std::string Message;  // the start of standard error
  } rows[] = {
      {"script file, trace written", {"calvora", script}, {.Out = trace}, 0, ""},
      {"script on standard input, trace written", {"vespira"}, {.In = script, .Out = trace}, 0, ""},
      {"trace to a full device", {"calvora", script}, {.Out = "/dev/full"}, 1, "viewer-script: cannot write the output: "},
      {"trace to a full device, script on standard input", {"calvora", "-"}, {.In = script, .Out = "/dev/full"}, 1,
       "viewer-script: cannot write the output: "},
      {"a folder as standard input", {"calvora"}, {.In = dir.Path().string(), .Out = trace}, 2,
       "viewer-script: cannot read script standard input: "},
      {"a folder as the script", {"calvora", dir.Path().string()}, {.Out = trace}, 2, "viewer-script: cannot read script '"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    fs::remove(trace);
    const Ended run = RunProgram(VIEWER_SCRIPT_BIN, row.Args, row.Streams);
    ASSERT_TRUE(run.Exited) << Describe(run);
    EXPECT_EQ(run.Status, row.Status) << Describe(run);
    if (row.Message.empty()) {
      EXPECT_EQ(run.Err, "");
    } else {
      EXPECT_EQ(run.Err.rfind(row.Message, 0), 0u) << run.Err;
    }
    if (row.Streams.Out == trace) {
      const std::string written = ReadAll(trace);
      EXPECT_EQ(row.Status == 0, written.rfind(R"({"action":"about",)", 0) == 0) << written;
    }
  }
}

}  // namespace
