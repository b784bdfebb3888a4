// The Quentral recording file (".qtr"): a 92-byte FileHeader of five text fields, the sample
// data from DataStart as big-endian 16-bit words, and a 32-byte tail that nothing interprets.
// This file knows the byte layout, the acceptance test of File > Open, the record length
// estimate and how a recording stream is opened. Plain C++ and C stdio; no platform, no Qt.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace recording {

inline constexpr int32_t HeaderSize = 92;       // bytes of FileHeader; DataStart of every accepted file
inline constexpr int32_t TailSize = 32;         // DataEnd = FileSize - TailSize
inline constexpr int32_t BytesPerSecond = 88200;
inline constexpr char SignatureText[] = "Quentral(tm)";

// Offsets and sizes are signed 32-bit byte counts, so a larger file cannot be addressed and
// is treated as a file that cannot be opened.
inline constexpr int64_t MaxFileSize = std::numeric_limits<int32_t>::max();

struct FileHeader {
  std::array<unsigned char, 24> TitleText{};
  std::array<unsigned char, 16> InfoText1{};
  std::array<unsigned char, 4> InfoText2{};
  std::array<unsigned char, 14> Signature{};
  std::array<unsigned char, 34> InfoText3{};
};
static_assert(sizeof(FileHeader) == HeaderSize, "FileHeader is the 92 bytes at the start of the file");

struct HeaderRead {
  FileHeader Header;
  int32_t DataStart;  // the stream position after the header read
};

// Seeks to offset 0 and reads the 92 header bytes; a short read leaves the rest zero.
// The stream stays after what was read.
HeaderRead ReadFileHeader(std::FILE* file);

// A text field of the header as text: its bytes up to its first NUL, at most the whole field.
template <std::size_t N>
std::string_view TextOf(const std::array<unsigned char, N>& field) {
  std::size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return {reinterpret_cast<const char*>(field.data()), length};
}

// The title line: TitleText up to its first NUL, at most 24 single-byte characters.
std::string TitleOf(const FileHeader& header);

// Byte i of a text field as text: a byte after the field's first NUL counts as NUL.
template <std::size_t N>
constexpr unsigned char TextByte(const std::array<unsigned char, N>& field, std::size_t i) {
  for (std::size_t k = 0; k < i && k < N; ++k)
    if (field[k] == 0) return 0;
  return i < N ? field[i] : 0;
}

// The signature half of the acceptance test: byte 0 or byte 11 of Signature matches.
bool SignatureAccepted(const FileHeader& header);

// The smallest DataEnd that fills one frame at ColumnStep: ColumnStep x 575 + 92.
constexpr int64_t SmallestDataEnd(int32_t ColumnStep) { return int64_t{ColumnStep} * 575 + HeaderSize; }

// The acceptance test of File > Open: rejected when the data cannot fill one frame at the
// ColumnStep in force, or when neither signature byte 0 nor byte 11 matches.
bool IsValidRecording(const FileHeader& header, int32_t DataEnd, int32_t ColumnStep);

// The level of one sample word, 0..8191: the unsigned big-endian value divided by 8.
constexpr int32_t SampleLevel(unsigned char high, unsigned char low) {
  return int32_t{high} * 32 + int32_t{low} / 8;
}

// The sample word whose high byte is at `p`, as its unsigned big-endian 16-bit value; its eighth
// is SampleLevel of its two bytes. One 16-bit load instead of two byte loads, so that a loop over
// words can be gathered in vector registers.
inline uint16_t SampleWordAt(const unsigned char* p) {
  uint16_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = static_cast<uint16_t>((word << 8) | (word >> 8));
  return word;
}

namespace detail {
constexpr bool WordEighthIsSampleLevel() {
  for (uint32_t high = 0; high < 256; ++high)
    for (uint32_t low = 0; low < 256; ++low)
      if (static_cast<int32_t>(((high << 8) | low) >> 3) != SampleLevel(static_cast<unsigned char>(high), static_cast<unsigned char>(low)))
        return false;
  return true;
}
}  // namespace detail
static_assert(detail::WordEighthIsSampleLevel(), "a big-endian word divided by 8 must be SampleLevel of its bytes");

struct RecordLength {
  int32_t Minutes = 0;
  int32_t Seconds = 0;
};

// Whole minutes and remaining seconds of DataEnd - 92 bytes at 88,200 bytes per second;
// 0 and 0 when there is less than one second (or less than nothing).
RecordLength RecordLengthEstimate(int32_t DataEnd);

// The stdio buffer of a recording stream. RenderFrame reads a frame in ReadChunk pieces (up to
// 576 of them); a buffer of several chunks lets one system call serve about seven of them
// instead of two calls for every chunk, as stdio's own buffer of a file block would.
inline constexpr std::size_t StreamBufferSize = std::size_t{64} * 1024;
// It starts on a page boundary, as the file's cached pages do, so that the kernel's copies of
// them into it do not depend on where the heap happened to put it.
inline constexpr std::size_t StreamBufferAlignment = 4096;
static_assert(StreamBufferSize % StreamBufferAlignment == 0, "aligned_alloc takes whole multiples of the alignment");

// An open recording: a buffered standard stream opened for reading ("rb") that owns its stream
// buffer of StreamBufferSize and closes both when it goes. Used wherever a FILE* is (the
// conversion is implicit), so the procedures over ViewerState read like plain stdio.
class RecordingStream {
 public:
  RecordingStream() = default;
  // cppcheck-suppress noExplicitConstructor
  RecordingStream(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): File = nullptr
  // Takes a stream that was opened elsewhere (a test's temporary file); it is closed with this.
  explicit RecordingStream(std::FILE* adopted) : file_(adopted) {}
  RecordingStream(RecordingStream&& other) noexcept;
  RecordingStream& operator=(RecordingStream&& other) noexcept;
  RecordingStream(const RecordingStream&) = delete;
  RecordingStream& operator=(const RecordingStream&) = delete;
  ~RecordingStream() { Close(); }

  // Why a path could not be opened as a recording.
  struct Refusal {
    int Errno = 0;           // the system's reason (missing, no permission, ...)
    bool NotRegular = false;  // a folder, a device, a pipe, a socket
    bool TooLarge = false;    // more than MaxFileSize bytes
    std::string Reason() const;  // one line for a person
  };

  // Opens `path` for reading as a recording is opened, and gives the descriptor (close-on-exec;
  // opened with O_NONBLOCK, which a regular file's reads ignore) and the file's size; -1 with
  // the reason in `refusal` for anything that is not a regular file (opened without blocking,
  // then refused) or is larger than MaxFileSize. For a reader that needs no stream (qtr info).
  static int OpenDescriptor(const std::string& path, Refusal& refusal, int64_t* size = nullptr);

  // Opens `path` for reading with the larger buffer. Empty for anything that is not a regular
  // file (a folder, a device, a pipe: opened without blocking, then refused) and for a file
  // larger than MaxFileSize, so that every offset of an open recording fits 32 bits; the
  // reason goes to `refusal` when one is given.
  static RecordingStream Open(const std::string& path, Refusal* refusal = nullptr);

  std::FILE* get() const { return file_; }
  operator std::FILE*() const { return file_; }  // NOLINT(google-explicit-constructor)
  // Closes the stream (if any) and then releases its buffer; fclose's result, 0 when empty.
  int Close();

 private:
  struct ReleaseBuffer {
    void operator()(char* buffer) const { std::free(buffer); }  // it comes from std::aligned_alloc
  };
  std::FILE* file_ = nullptr;
  std::unique_ptr<char, ReleaseBuffer> buffer_;  // given to stdio; released only after fclose
};

}  // namespace recording
