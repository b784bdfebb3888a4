// The recording file format: header read, title line, acceptance test, length estimate and
// the opening of a recording stream that never blocks and never admits a non-regular file.
#include "recording/RecordingFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <utility>

namespace recording {

HeaderRead ReadFileHeader(std::FILE* file) {
  HeaderRead result{};
  std::fseek(file, 0, SEEK_SET);
  // The count is not examined: a short header leaves zeros, and such a file is too short to
  // pass the acceptance test anyway.
  (void)std::fread(&result.Header, 1, sizeof result.Header, file);
  result.DataStart = static_cast<int32_t>(std::ftell(file));
  return result;
}

std::string TitleOf(const FileHeader& header) {
  std::string title;
  for (unsigned char c : header.TitleText) {
    if (c == 0) break;
    title.push_back(static_cast<char>(c));
  }
  return title;
}

bool IsValidRecording(const FileHeader& header, int32_t DataEnd, int32_t ColumnStep) {
  // Wide arithmetic: ColumnStep * 575 + 92 is compared exactly whatever the step.
  const int64_t smallestDataEnd = int64_t{ColumnStep} * 575 + HeaderSize;
  if (DataEnd < smallestDataEnd) return false;
  const bool firstMatches = TextByte(header.Signature, 0) == static_cast<unsigned char>(SignatureText[0]);
  const bool lastMatches = TextByte(header.Signature, 11) == static_cast<unsigned char>(SignatureText[11]);
  return firstMatches || lastMatches;
}

RecordLength RecordLengthEstimate(int32_t DataEnd) {
  const int64_t length = int64_t{DataEnd} - HeaderSize;
  const int64_t s = length / BytesPerSecond;  // truncates toward zero
  if (s <= 0) return {};
  return {static_cast<int32_t>(s / 60), static_cast<int32_t>(s % 60)};
}

RecordingStream RecordingStream::Open(const std::string& path) {
  RecordingStream stream;
  if (path.empty()) return stream;
  // O_NONBLOCK: opening a FIFO without a writer must not wait; the flag is cleared again
  // once the path is known to be a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return stream;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileSize) {
    ::close(fd);
    return stream;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return stream;
  }
  stream.file_ = ::fdopen(fd, "rb");
  if (stream.file_ == nullptr) {
    ::close(fd);
    return stream;
  }
  // The buffer is given before any read, as setvbuf requires. Without memory for it, or should
  // setvbuf refuse, the stream keeps stdio's own buffer: slower, the same bytes.
  stream.buffer_.reset(new (std::nothrow) char[StreamBufferSize]);
  if (stream.buffer_ && std::setvbuf(stream.file_, stream.buffer_.get(), _IOFBF, StreamBufferSize) != 0) stream.buffer_.reset();
  return stream;
}

RecordingStream::RecordingStream(RecordingStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), buffer_(std::move(other.buffer_)) {}

RecordingStream& RecordingStream::operator=(RecordingStream&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

int RecordingStream::Close() {
  int result = 0;
  if (file_ != nullptr) result = std::fclose(std::exchange(file_, nullptr));
  buffer_.reset();
  return result;
}

}  // namespace recording
