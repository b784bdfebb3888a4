// Fuzz target: a recording and a short script of user actions, both taken from the input, run
// through the headless window of every program in the registry, then through the qtr command.
//
// After every viewer action it checks what must hold whatever the file holds: the stream is
// never sought before offset 0 (fseek is wrapped at link time), every frame polyline has 576
// points at x = 2..577 in order and every other polyline is the border, the thumb stays within
// 0..the program's ScrollMax, the run's folder holds (in all its subfolders) only the names the
// script can make, with no temporary file left behind, and the recording is unchanged.
//
// qtr runs in the process (info, info --json, export to .wav, .edf and .csv, and frame for each
// program) on the same recording: it must end with status 0, 1 or 2, leave no file behind when
// it fails, and leave the recording unchanged.
//
// Nothing may be written outside the run's folder: the calls that create, replace or remove a
// file by name are wrapped at link time, and a name outside the folder while a viewer action or
// a qtr command runs is an error.
//
// Input layout: byte 0 = number of actions (mod 48), then two bytes per action (what, argument),
// then two bytes of size (the recording is the remaining bytes tiled up to 8 x that size + the
// remainder, so that accepted recordings of a few hundred kilobytes are reached), then the bytes.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "programs/ProgramRegistry.h"
#include "tools/ViewerScript.h"
#include "tools/qtr/Commands.h"

namespace {

// While a viewer action or a qtr command runs: the run's folder (its real path), and the first
// name outside it that was written. A wrapper only records; the harness fails after the call,
// so that nothing aborts inside libFuzzer's own writing of a crash report.
bool watching = false;
std::string runFolder;
char writtenOutside[1024] = "";

std::string Normal(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

std::string LinkText(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The absolute path `name` names relative to `folder` (AT_FDCWD or a descriptor), with a
// descriptor's path (/proc/self/fd/N, as the unnamed file of a safe write is reopened) taken as
// the file it stands for, and the folder's symbolic links resolved.
std::string Where(int folder, const char* name) {
  std::string path = name;
  if (path.empty() || path.front() != '/') {
    std::string base;
    if (folder == AT_FDCWD) {
      char cwd[4096];
      base = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    } else {
      base = LinkText("/proc/self/fd/" + std::to_string(folder));
    }
    path = base + "/" + path;
  }
  if (path.rfind("/proc/self/fd/", 0) == 0) {
    path = LinkText(path);
    if (const auto deleted = path.rfind(" (deleted)"); deleted != std::string::npos) path.resize(deleted);
  }
  path = Normal(path);
  const std::size_t slash = path.find_last_of('/');
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  if (char* real = ::realpath(parent.c_str(), nullptr)) {
    path = Normal(std::string(real) + "/" + path.substr(slash + 1));
    std::free(real);
  }
  return path;
}

bool Inside(const std::string& path) { return path == runFolder || path.rfind(runFolder + "/", 0) == 0; }

void Written(int folder, const char* name) {
  if (!watching || name == nullptr || writtenOutside[0] != '\0') return;
  const std::string path = Where(folder, name);
  if (!Inside(path)) std::snprintf(writtenOutside, sizeof writtenOutside, "%s", path.c_str());
}

bool WritesFlags(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }
bool WritesMode(const char* mode) { return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr; }

}  // namespace

// The calls that write by name, wrapped at link time (see fuzz/CMakeLists.txt).
extern "C" {
int __real_fseek(std::FILE* stream, long offset, int whence);
int __real_open(const char* path, int flags, ...);
int __real_openat(int folder, const char* path, int flags, ...);
int __real_creat(const char* path, mode_t mode);
std::FILE* __real_fopen(const char* path, const char* mode);
std::FILE* __real_fopen64(const char* path, const char* mode);
int __real_link(const char* from, const char* to);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_rename(const char* from, const char* to);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_unlink(const char* path);
int __real_unlinkat(int folder, const char* path, int flags);
int __real_remove(const char* path);
int __real_mkdir(const char* path, mode_t mode);
int __real_truncate(const char* path, off_t length);

// Every seek in the viewers goes through here in the fuzz build.
int __wrap_fseek(std::FILE* stream, long offset, int whence) {
  if (whence == SEEK_SET && offset < 0) {
    std::fprintf(stderr, "fseek before the start of the file: %ld\n", offset);
    std::abort();
  }
  return __real_fseek(stream, offset, whence);
}

// The mode argument is there only when a file may be created.
#define QTR_FUZZ_MODE_ARGUMENT(flags)                                          \
  mode_t mode = 0;                                                             \
  if (((flags) & O_CREAT) != 0 || ((flags) & O_TMPFILE) == O_TMPFILE) {        \
    va_list args;                                                              \
    va_start(args, flags);                                                     \
    mode = va_arg(args, mode_t);                                               \
    va_end(args);                                                              \
  }

int __wrap_open(const char* path, int flags, ...) {
  QTR_FUZZ_MODE_ARGUMENT(flags)
  if (WritesFlags(flags)) Written(AT_FDCWD, (flags & O_TMPFILE) == O_TMPFILE ? (std::string(path) + "/.").c_str() : path);
  return __real_open(path, flags, mode);
}

int __wrap_openat(int folder, const char* path, int flags, ...) {
  QTR_FUZZ_MODE_ARGUMENT(flags)
  // An unnamed file is made in the folder `path` names: the folder itself must be inside.
  if (WritesFlags(flags)) Written(folder, (flags & O_TMPFILE) == O_TMPFILE ? (std::string(path) + "/.").c_str() : path);
  return __real_openat(folder, path, flags, mode);
}

int __wrap_creat(const char* path, mode_t mode) {
  Written(AT_FDCWD, path);
  return __real_creat(path, mode);
}

std::FILE* __wrap_fopen(const char* path, const char* mode) {
  if (WritesMode(mode)) Written(AT_FDCWD, path);
  return __real_fopen(path, mode);
}

std::FILE* __wrap_fopen64(const char* path, const char* mode) {
  if (WritesMode(mode)) Written(AT_FDCWD, path);
  return __real_fopen64(path, mode);
}

int __wrap_link(const char* from, const char* to) {
  Written(AT_FDCWD, to);
  return __real_link(from, to);
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  Written(toFolder, to);
  return __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_rename(const char* from, const char* to) {
  Written(AT_FDCWD, from);
  Written(AT_FDCWD, to);
  return __real_rename(from, to);
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Written(fromFolder, from);
  Written(toFolder, to);
  return __real_renameat(fromFolder, from, toFolder, to);
}

int __wrap_unlink(const char* path) {
  Written(AT_FDCWD, path);
  return __real_unlink(path);
}

int __wrap_unlinkat(int folder, const char* path, int flags) {
  Written(folder, path);
  return __real_unlinkat(folder, path, flags);
}

int __wrap_remove(const char* path) {
  Written(AT_FDCWD, path);
  return __real_remove(path);
}

int __wrap_mkdir(const char* path, mode_t mode) {
  Written(AT_FDCWD, path);
  return __real_mkdir(path, mode);
}

int __wrap_truncate(const char* path, off_t length) {
  Written(AT_FDCWD, path);
  return __real_truncate(path, length);
}
}  // extern "C"

namespace {

// The real standard error, kept while qtr's output is sent to /dev/null.
int realStderr = 2;
int devNull = -1;

[[noreturn]] void Fail(const std::string& what, const std::string& after) {
  watching = false;
  ::dup2(realStderr, 2);  // libFuzzer's own report of the abort too
  const std::string line = "invariant broken after '" + after + "': " + what + "\n";
  (void)!::write(realStderr, line.data(), line.size());
  std::abort();
}

// Watches the writes of one viewer action or qtr command.
template <class Call>
auto Watched(const std::string& what, Call&& call) {
  watching = true;
  auto result = call();
  watching = false;
  if (writtenOutside[0] != '\0') Fail(std::string("wrote outside the run's folder: ") + writtenOutside, what);
  return result;
}

void Check(const viewer_script::Snapshot& s, int32_t max, const std::vector<recording::Point>& border) {
  for (const platform::CanvasOp& op : s.Canvas) {
    if (op.Op != platform::CanvasOp::Kind::Polyline) continue;
    if (op.Points.size() == border.size() && std::equal(border.begin(), border.end(), op.Points.begin())) continue;
    if (op.Points.size() != 576) Fail("a polyline that is neither the border nor a 576-point frame", s.Action);
    for (std::size_t i = 0; i < op.Points.size(); ++i)
      if (op.Points[i].x != static_cast<int32_t>(2 + i)) Fail("frame column out of place", s.Action);
  }
  if (s.Thumb < 0 || s.Thumb > max) Fail("thumb outside Min..Max", s.Action);
  if (s.Pos && *s.Pos < 0) Fail("stream position before the file", s.Action);
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// Every name in the tree under `dir`, relative to it ("sub/x.qtr").
void TreeNames(const std::string& dir, const std::string& prefix, std::set<std::string>& names) {
  for (const std::string& name : FolderEntries(dir)) {
    names.insert(prefix + name);
    struct stat st {};
    if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) TreeNames(dir + "/" + name, prefix + name + "/", names);
  }
}

void RemoveFolder(const std::string& dir) {
  for (const std::string& name : FolderEntries(dir)) {
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      RemoveFolder(path);
    else
      ::unlink(path.c_str());
  }
  ::rmdir(dir.c_str());
}

std::vector<unsigned char> Contents(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
  }
  return bytes;
}

// The Save As targets a script may choose, and every name the run's folder may then hold: the
// recording, a link to it, a link to a file not made yet, a subfolder, qtr's output folder, and
// what the saves make ("missing/y" fails: its folder does not exist; "rec.qtr" and "link.qtr"
// are the recording's own file and write nothing).
const char* const SaveTargets[] = {"copy", "copy.qtr", "rec.qtr", "sub/x", "missing/y", "link.qtr", "sub", "dangle"};
const std::set<std::string> RunNames = {"rec.qtr", "link.qtr", "dangle.qtr", "sub", "out", "copy.qtr",
                                        "sub/x.qtr", "sub.qtr", "sub/made.qtr"};

std::string ActionLine(uint8_t what, uint8_t arg, const std::string& dir, const platform::Program& program) {
  const std::size_t times = program.TimesPerFrame.size();
  switch (what % 16) {
    case 0: return "open " + dir + "/rec.qtr";
    case 1: return arg % 2 ? "open " + dir + "/copy.qtr" : "open " + dir + "/nothing.qtr";
    case 2: return "open-cancel";
    case 3: return program.HasClose ? "close" : "about";
    case 4: return program.HasSaveAs ? "saveas " + dir + "/" + SaveTargets[arg % std::size(SaveTargets)] : "scroll 1";
    case 5: return program.HasTimeChoice() ? "time " + std::to_string(1 + arg % times) : "scroll 0";
    case 6: case 7: case 8: return "scroll " + std::to_string(arg % 4);
    case 9: return "scroll " + std::to_string(6 + arg % 2);
    case 10: return "drag " + std::to_string(static_cast<int>(arg) * 4 - 8);
    case 11: case 12: return "release " + std::to_string(static_cast<int>(arg) * 4 - 8);
    case 13: return "about";
    default: return "scroll 1";
  }
}

// The run's folder as the script may leave it: only the names it can make (subfolders
// included; qtr's outputs are checked by RunQtrOn), the link still a link.
void CheckFolder(const std::string& dir, const std::string& after) {
  std::set<std::string> names;
  TreeNames(dir, "", names);
  for (const std::string& name : names)
    if (RunNames.count(name) == 0 && name.rfind("out/", 0) != 0) Fail("a file the script never names: " + name, after);
  struct stat st {};
  if (::lstat((dir + "/link.qtr").c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) Fail("link.qtr is no longer a link", after);
}

void CheckRecording(const std::string& dir, const std::vector<unsigned char>& recording, const std::string& after) {
  if (Contents(dir + "/rec.qtr") != recording) Fail("the recording was changed", after);
}

// Runs qtr with its standard output and error sent to /dev/null (a line for each refused file
// would flood the fuzzing log); sanitizer reports still reach the real standard error.
int RunQuietly(const std::string& line, const std::vector<std::string>& args) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = ::dup(1);
  ::dup2(devNull, 1);
  ::dup2(devNull, 2);
  int status = 0;
  try {
    status = Watched(line, [&] { return qtr::RunQtr(args); });
  } catch (const std::exception& e) {
    Fail(std::string("an exception: ") + e.what(), line);
  } catch (...) {
    Fail("an exception", line);
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(out, 1);
  ::dup2(realStderr, 2);
  ::close(out);
  return status;
}

void RunQtrOn(const std::string& dir, const std::vector<unsigned char>& recording) {
  const std::string rec = dir + "/rec.qtr";
  const std::string out = dir + "/out";
  struct Call {
    std::vector<std::string> Args;
    std::string Output;  // the file it writes; empty for none
  };
  std::vector<Call> calls = {
      {{"qtr", "info", rec}, ""},
      {{"qtr", "info", "--json", rec}, ""},
      {{"qtr", "export", rec, "-o", out + "/e.wav"}, "e.wav"},
      {{"qtr", "export", rec, "-o", out + "/e.edf"}, "e.edf"},
      {{"qtr", "export", rec, "-o", out + "/e.csv"}, "e.csv"},
  };
  for (const platform::Program* program : programs::Programs()) {
    const std::string picture = "frame-" + std::string(program->Name) + ".png";
    calls.push_back({{"qtr", "frame", rec, "-o", out + "/" + picture, "--program", std::string(program->Name)}, picture});
  }
  for (const Call& call : calls) {
    std::string line;
    for (const std::string& arg : call.Args) line += (line.empty() ? "" : " ") + arg;
    const std::set<std::string> before = [&] {
      const std::vector<std::string> names = FolderEntries(out);
      return std::set<std::string>(names.begin(), names.end());
    }();
    const int status = RunQuietly(line, call.Args);
    if (status < 0 || status > 2) Fail("exit status " + std::to_string(status), line);
    for (const std::string& name : FolderEntries(out)) {
      if (before.count(name) != 0) continue;
      if (status != 0) Fail("failed with status " + std::to_string(status) + " and left " + name, line);
      if (name != call.Output) Fail("wrote " + name, line);
    }
    CheckFolder(dir, line);
    CheckRecording(dir, recording, line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A sanitizer's report always reaches the real standard error, even while qtr's output is
  // sent to /dev/null.
  realStderr = ::dup(2);
  devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(realStderr)));
  // Pictures are drawn without a display.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t actions = data[0] % 48;
  if (size < 1 + 2 * actions + 2) return 0;
  const uint8_t* script = data + 1;
  const uint8_t* sizeBytes = script + 2 * actions;
  const uint8_t* body = sizeBytes + 2;
  const std::size_t bodySize = size - (body - data);
  const std::size_t fileSize = bodySize + 8 * (static_cast<std::size_t>(sizeBytes[0]) << 8 | sizeBytes[1]) * (bodySize > 0 ? 1 : 0);

  char templ[] = "/tmp/qtr-fuzz-XXXXXX";
  if (::mkdtemp(templ) == nullptr) return 0;
  const std::string dir = templ;
  if (char* real = ::realpath(templ, nullptr)) {
    runFolder = real;
    std::free(real);
  }
  ::mkdir((dir + "/sub").c_str(), 0700);
  ::mkdir((dir + "/out").c_str(), 0700);
  std::vector<unsigned char> recording;
  recording.reserve(fileSize);
  while (recording.size() < fileSize) recording.insert(recording.end(), body, body + std::min(bodySize, fileSize - recording.size()));
  if (std::FILE* f = std::fopen((dir + "/rec.qtr").c_str(), "wb")) {
    std::fwrite(recording.data(), 1, recording.size(), f);
    std::fclose(f);
  }
  [[maybe_unused]] const int linked = ::symlink((dir + "/rec.qtr").c_str(), (dir + "/link.qtr").c_str());
  [[maybe_unused]] const int dangling = ::symlink("sub/made.qtr", (dir + "/dangle.qtr").c_str());

  for (const platform::Program* program : programs::Programs()) {
    std::string text;
    for (std::size_t i = 0; i < actions; ++i) text += ActionLine(script[2 * i], script[2 * i + 1], dir, *program) + "\n";
    const viewer_script::ParsedScript parsed = viewer_script::ParseScript(text, *program);
    if (parsed.Error) Fail("a generated line does not check: " + parsed.Error->Why, "line " + std::to_string(parsed.Error->Line));
    auto session = viewer_script::StartSession(*program);
    std::vector<recording::Point> border;
    for (const viewer_script::Action& a : parsed.Actions) {
      const viewer_script::Snapshot s = Watched(a.Text, [&] { return session->Perform(a); });
      if (border.empty()) border.assign(s.State.Border.begin(), s.State.Border.end());
      Check(s, program->ScrollMax, border);
      CheckFolder(dir, s.Action);
    }
    CheckRecording(dir, recording, "the session of " + std::string(program->Name));
  }
  RunQtrOn(dir, recording);
  RemoveFolder(dir);
  return 0;
}
