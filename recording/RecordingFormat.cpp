// The recording file format: header read, title line, acceptance test, length estimate and
// the opening of a recording stream that never blocks and never admits a non-regular file.
#include "recording/RecordingFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string TitleOf(const FileHeader& header) { return std::string(TextOf(header.TitleText)); }

bool SignatureAccepted(const FileHeader& header) {
  const bool firstMatches = TextByte(header.Signature, 0) == static_cast<unsigned char>(SignatureText[0]);
  const bool lastMatches = TextByte(header.Signature, 11) == static_cast<unsigned char>(SignatureText[11]);
  return firstMatches || lastMatches;
}

bool IsValidRecording(const FileHeader& header, int32_t DataEnd, int32_t ColumnStep) {
  // Wide arithmetic: ColumnStep * 575 + 92 is compared exactly whatever the step.
  if (DataEnd < SmallestDataEnd(ColumnStep)) return false;
  return SignatureAccepted(header);
}

RecordLength RecordLengthEstimate(int32_t DataEnd) {
  const int64_t length = int64_t{DataEnd} - HeaderSize;
  const int64_t s = length / BytesPerSecond;  // truncates toward zero
  if (s <= 0) return {};
  return {static_cast<int32_t>(s / 60), static_cast<int32_t>(s % 60)};
}

std::string RecordingStream::Refusal::Reason() const {
  if (NotRegular) return "is not a regular file";
  if (TooLarge) return "is larger than 2,147,483,647 bytes";
  return Errno != 0 ? std::strerror(Errno) : "cannot be opened";
}

int RecordingStream::OpenDescriptor(const std::string& path, Refusal& refusal, int64_t* size) {
  refusal = {};
  if (path.empty()) {
    refusal.Errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK: opening a FIFO without a writer must not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    refusal.Errno = errno;
    return -1;
  }
  auto refuse = [&](int number) {
    refusal.Errno = number;
    ::close(fd);
    return -1;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(errno);
  refusal.NotRegular = !S_ISREG(st.st_mode);
  refusal.TooLarge = !refusal.NotRegular && st.st_size > MaxFileSize;
  if (refusal.NotRegular || refusal.TooLarge) return refuse(0);
  if (size != nullptr) *size = st.st_size;
  return fd;
}

RecordingStream RecordingStream::Open(const std::string& path, Refusal* refusal) {
  RecordingStream stream;
  Refusal ignored{};
  Refusal& why = refusal != nullptr ? *refusal : ignored;
  const int fd = OpenDescriptor(path, why);
  if (fd < 0) return stream;
  // A regular file: the stream reads it as any stream reads, without the flag of the opening.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    why.Errno = errno;
    ::close(fd);
    return stream;
  }
  stream.file_ = ::fdopen(fd, "rb");
  if (stream.file_ == nullptr) {
    why.Errno = errno;
    ::close(fd);
    return stream;
  }
  // The buffer is given before any read, as setvbuf requires. Without memory for it, or should
  // setvbuf refuse, the stream keeps stdio's own buffer: slower, the same bytes.
  stream.buffer_.reset(static_cast<char*>(std::aligned_alloc(StreamBufferAlignment, StreamBufferSize)));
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
