// The Save As copy, written through the project's one safe way of writing a file.
#include "recording/SaveCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "recording/RecordingFormat.h"
#include "recording/SafeWrite.h"

namespace recording {
namespace {

inline constexpr std::size_t CopyBlock = 512;
inline constexpr char QtrExtension[] = ".qtr";

bool CopyStream(std::FILE* source, std::FILE* out) {
  std::array<unsigned char, CopyBlock> block{};
  if (std::fseek(source, 0, SEEK_SET) != 0) return false;
  std::size_t n = std::fread(block.data(), 1, HeaderSize, source);
  if (std::fwrite(block.data(), 1, n, out) != n) return false;
  while (std::feof(source) == 0) {
    if (std::ferror(source) != 0) return false;
    n = std::fread(block.data(), 1, block.size(), source);
    if (n > 0 && std::fwrite(block.data(), 1, n, out) != n) return false;
  }
  return std::ferror(source) == 0;
}

// The kernel's copy from file to file, without the bytes passing through the program (on file
// systems that can, the blocks are shared). Nothing when it is not available for these two
// files (another file system, an old kernel), before anything was copied: the stream copy does
// the work then. A read or write error, the file-size limit included, is a failure.
std::optional<bool> KernelCopy(int source, int out) {
  loff_t in = 0;
  bool copiedAny = false;
  for (;;) {
    const ssize_t n = ::copy_file_range(source, &in, out, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) {
      copiedAny = true;
      continue;
    }
    if (n == 0) return true;  // the end of the recording
    if (errno == EINTR) continue;
    if (!copiedAny && (errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP || errno == EINVAL)) return std::nullopt;
    return false;
  }
}

}  // namespace

std::string WithQtrExtension(const std::string& name) {
  const std::string_view ext = QtrExtension;
  if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return name;
  return name + QtrExtension;
}

bool IsSameFile(std::FILE* open, const std::string& path) {
  if (open == nullptr) return false;
  struct stat a {};
  struct stat b {};
  if (::fstat(::fileno(open), &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

CopyResult CopyRecording(std::FILE* source, const std::string& target) {
  if (source == nullptr || target.empty()) return CopyResult::Failed;
  const WriteOutcome written = WriteFileSafely(target, {.ReplaceExisting = true, .Durable = true}, [&](const NewFile& file) {
    if (const std::optional<bool> copied = KernelCopy(::fileno(source), file.Descriptor())) return *copied;
    const int descriptor = ::dup(file.Descriptor());
    std::FILE* out = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (out == nullptr) {
      if (descriptor >= 0) ::close(descriptor);
      return false;
    }
    bool ok = CopyStream(source, out);
    ok = std::fflush(out) == 0 && ok;
    return std::fclose(out) == 0 && ok;
  });
  return written ? CopyResult::Copied : CopyResult::Failed;
}

}  // namespace recording
