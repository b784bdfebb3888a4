// Test fixtures: recordings made byte for byte in a private temporary folder, and headless
// sessions of any program of the registry driven by script lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Program.h"
#include "recording/RecordingFormat.h"
#include "tools/ViewerScript.h"

namespace testing_support {

// A private folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

struct RecordingSpec {
  int64_t FileSize = 0;                       // exact size of the file
  std::string Title = "Test recording";       // TitleText (24 bytes, NUL-padded)
  std::string Signature = "Quentral(tm)";     // Signature (14 bytes, NUL-padded)
  // Byte at file offset i (for i >= 92). Default: a pattern whose levels differ from word to
  // word, so a misplaced column changes the picture.
  std::function<unsigned char(int64_t offset)> Byte{};
};

// The bytes of a recording as RecordingSpec describes it.
std::vector<unsigned char> RecordingBytes(const RecordingSpec& spec);

// Writes the recording to `path` and returns the path.
std::string WriteRecording(const std::string& path, const RecordingSpec& spec);

// The default data byte at an offset: (offset * 7 + offset / 256) & 0xFF.
unsigned char PatternByte(int64_t offset);

// The size of a recording whose sample data lasts exactly one minute.
inline constexpr int64_t OneMinuteFileSize =
    recording::HeaderSize + int64_t{60} * recording::BytesPerSecond + recording::TailSize;

// The bytes of a recording file: held in memory, or given by a function (a sparse file of
// 2 GiB is never held whole).
struct RecordingImage {
  int64_t Size = 0;
  const std::vector<unsigned char>* Bytes = nullptr;
  std::function<unsigned char(int64_t)> ByteAt;

  // Reads up to n bytes at `offset` into `out` and returns how many there were.
  int64_t Read(int64_t offset, int64_t n, unsigned char* out) const;
};

RecordingImage ImageOf(const std::vector<unsigned char>& bytes);

// A recording of `size` bytes that holds only its header and the test pattern over `windows`
// (offsets [first, last)), zeros elsewhere: a sparse file however large it is. Throws when the
// file cannot be made.
RecordingImage WriteSparseRecording(const std::string& path, int64_t size,
                                    const std::vector<std::pair<int64_t, int64_t>>& windows = {});

// A recording written to a file, with the bytes it holds.
struct TestRecording {
  std::string Path;
  std::vector<unsigned char> Bytes;
  RecordingImage Image() const { return ImageOf(Bytes); }
};

// Writes the recording to `path` and keeps its bytes.
TestRecording MakeRecording(const std::string& path, const RecordingSpec& spec);

// A recording of `size` bytes with the default title, signature and pattern, written once per
// test program into a folder of its own (removed when the program ends). Tests only read it.
const TestRecording& SharedRecording(int64_t size);

// A read-only stream over `bytes` (a temporary file, removed when the stream is closed), at 0.
using StreamPtr = recording::RecordingStream;  // owns the stream
StreamPtr StreamOf(const std::vector<unsigned char>& bytes);

// The registry's program of that name; throws for a name the registry does not have.
const platform::Program& ProgramNamed(const std::string& name);

// A headless session of one of the registry's programs driven one script line at a time.
class Viewer {
 public:
  explicit Viewer(const platform::Program& program);
  explicit Viewer(const std::string& program) : Viewer(ProgramNamed(program)) {}
  // Performs one script line (it must check) and returns what the window then shows.
  viewer_script::Snapshot Do(const std::string& line);
  // Performs several lines and returns the snapshot after the last.
  viewer_script::Snapshot Run(const std::vector<std::string>& lines);

 private:
  viewer_script::ProgramTraits traits_;
  std::unique_ptr<viewer_script::Session> session_;
};

// The frame polyline of a snapshot (the last 576-point polyline drawn in that action), empty
// when no frame was drawn.
std::vector<recording::Point> FramePolyline(const viewer_script::Snapshot& snapshot);

// The y a column of a frame gets for the sample word at `offset` of `bytes`.
int32_t ExpectedY(const std::vector<unsigned char>& bytes, int64_t offset);

// The whole content of a file as bytes (empty when it cannot be read).
std::string ReadAll(const std::string& path);

// The names of a folder's entries.
std::set<std::string> NamesIn(const std::filesystem::path& folder);

}  // namespace testing_support
