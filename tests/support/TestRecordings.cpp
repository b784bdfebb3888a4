/*
 * Builds recording files byte for byte: header fields at fixed offsets, then a data pattern from
 * offset HeaderSize on. The files are written whole or as sparse files, and their bytes are
 * exposed through RecordingImage so tests can compare drawn frames with the file. SharedRecording
 * caches one file per size in a folder made on first use. Viewer parses one script line at a time
 * into a session of a registry program.
 */
#include "tests/support/TestRecordings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "programs/ProgramRegistry.h"
#include "recording/RecordingFormat.h"

namespace testing_support {

TempFolder::TempFolder() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable string; path_ is set
  // only on success.
  std::string pattern = (std::filesystem::temp_directory_path() / "qtr-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Owner rights are added back first so remove_all can delete entries even if a test removed
  // them; errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The offset / 256 term shifts the pattern every 256 bytes, e.g. offset 300 gives (2100 + 1) &
// 0xFF = 53.
unsigned char PatternByte(int64_t offset) { return static_cast<unsigned char>((offset * 7 + offset / 256) & 0xFF); }

std::vector<unsigned char> RecordingBytes(const RecordingSpec& spec) {
  // Bytes below HeaderSize stay zero until put fills the header. A FileSize under HeaderSize skips
  // the loop, and put cuts the fields short.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(spec.FileSize), 0);
  for (int64_t i = recording::HeaderSize; i < spec.FileSize; ++i)
    bytes[static_cast<std::size_t>(i)] = spec.Byte ? spec.Byte(i) : PatternByte(i);
  // Writes text into a field of `size` bytes, NUL-padded and truncated to fit, never past the end
  // of the vector.
  auto put = [&](std::size_t at, std::size_t size, const std::string& text) {
    for (std::size_t k = 0; k < size && at + k < bytes.size(); ++k)
      bytes[at + k] = k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  // The five fields cover offsets 0 through 91. spec.Byte is never consulted for them.
  put(0, 24, spec.Title);
  put(24, 16, "test info");
  put(40, 4, "");
  put(44, 14, spec.Signature);
  put(58, 34, "");
  return bytes;
}

namespace {

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a failed open and a short write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string WriteRecording(const std::string& path, const RecordingSpec& spec) {
  WriteBytes(path, RecordingBytes(spec));
  return path;
}

TestRecording MakeRecording(const std::string& path, const RecordingSpec& spec) {
  // The bytes are kept so tests can compare against the content without reading the file back.
  TestRecording made{path, RecordingBytes(spec)};
  WriteBytes(path, made.Bytes);
  return made;
}

const TestRecording& SharedRecording(int64_t size) {
  // Function-local statics: the folder is made on the first call and removed when the program
  // exits.
  static const TempFolder folder;
  static std::map<int64_t, std::unique_ptr<const TestRecording>> made;
  // operator[] inserts a null entry for a new size, so each size is written once, e.g. as
  // "1000000.qtr".
  auto& recording = made[size];
  if (recording == nullptr)
    recording = std::make_unique<const TestRecording>(MakeRecording(folder.File(std::to_string(size) + ".qtr"), {.FileSize = size}));
  return *recording;
}

int64_t RecordingImage::Read(int64_t offset, int64_t n, unsigned char* out) const {
  // For example, Size 100, offset 90 and n 16 give 10; an offset at or past Size gives 0, and
  // nothing is copied.
  const int64_t available = std::clamp<int64_t>(Size - offset, 0, n);
  if (Bytes != nullptr) {
    if (available > 0) std::memcpy(out, Bytes->data() + offset, static_cast<std::size_t>(available));
  } else {
    for (int64_t i = 0; i < available; ++i) out[i] = ByteAt(offset + i);
  }
  return available;
}

// The image points at `bytes` without copying, so the vector must outlive it.
RecordingImage ImageOf(const std::vector<unsigned char>& bytes) { return {static_cast<int64_t>(bytes.size()), &bytes, {}}; }

RecordingImage WriteSparseRecording(const std::string& path, int64_t size,
                                    const std::vector<std::pair<int64_t, int64_t>>& windows) {
  const std::vector<unsigned char> header = RecordingBytes({.FileSize = recording::HeaderSize});
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make " + path);
  // pwrite places each window at its own offset, so the gaps are never written. The `written &&`
  // chain stops writing after the first failure, and the descriptor is still closed.
  bool written = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
  for (const auto& [first, last] : windows) {
    std::vector<unsigned char> data;
    for (int64_t i = first; i < last; ++i) data.push_back(PatternByte(i));
    written = written && ::pwrite(fd, data.data(), data.size(), first) == static_cast<ssize_t>(data.size());
  }
  // Growing the file with ftruncate adds no data blocks, so the file stays sparse however large
  // `size` is.
  written = written && ::ftruncate(fd, size) == 0;
  ::close(fd);
  if (!written) throw std::runtime_error("cannot make " + path);
  RecordingImage image;
  image.Size = size;
  // Captures are by value, so the image outlives the arguments and reports header, pattern and
  // zeros as written.
  image.ByteAt = [header, windows](int64_t offset) -> unsigned char {
    if (offset < recording::HeaderSize) return header[static_cast<std::size_t>(offset)];
    for (const auto& [first, last] : windows)
      if (offset >= first && offset < last) return PatternByte(offset);
    return 0;
  };
  return image;
}

StreamPtr StreamOf(const std::vector<unsigned char>& bytes) {
  StreamPtr stream(std::tmpfile());
  if (stream == nullptr) throw std::runtime_error("tmpfile failed");
  // The rewind leaves the stream at offset 0 for readers.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
  std::rewind(stream.get());
  return stream;
}

const platform::Program& ProgramNamed(const std::string& name) {
  const platform::Program* program = programs::FindProgram(name);
  if (program == nullptr) throw std::invalid_argument("unknown program " + name);
  return *program;
}

// traits_ is declared before session_, so it is built before StartSession uses it.
Viewer::Viewer(const platform::Program& program) : traits_(program), session_(viewer_script::StartSession(traits_)) {}

viewer_script::Snapshot Viewer::Do(const std::string& line) {
  const viewer_script::ParsedScript parsed = viewer_script::ParseScript(line, traits_);
  // A line must parse without error into exactly one action.
  if (parsed.Error || parsed.Actions.size() != 1) throw std::invalid_argument("bad script line: " + line);
  return session_->Perform(parsed.Actions.front());
}

viewer_script::Snapshot Viewer::Run(const std::vector<std::string>& lines) {
  // An empty list returns a default Snapshot.
  viewer_script::Snapshot last;
  for (const std::string& line : lines) last = Do(line);
  return last;
}

std::vector<recording::Point> FramePolyline(const viewer_script::Snapshot& snapshot) {
  // Searching from the end makes the last 576-point polyline win; polylines of other sizes are
  // skipped.
  for (auto op = snapshot.Canvas.rbegin(); op != snapshot.Canvas.rend(); ++op)
    if (op->Op == platform::CanvasOp::Kind::Polyline && op->Points.size() == 576) return op->Points;
  return {};
}

int32_t ExpectedY(const std::vector<unsigned char>& bytes, int64_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  // Bytes past the end read as 0. The high byte is at `offset`, the low byte at offset + 1.
  const unsigned char high = at < bytes.size() ? bytes[at] : 0;
  const unsigned char low = at + 1 < bytes.size() ? bytes[at + 1] : 0;
  return 412 - recording::SampleLevel(high, low) / 10;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file leaves the iterator at end, giving an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // Only direct entries are listed, without recursion.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace testing_support
