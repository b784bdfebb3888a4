// The safe writing of a file: an unnamed file in the target's folder, named only when complete.
#include "recording/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

namespace recording {
namespace {

constexpr mode_t NewFileMode = 0666;  // less the umask, applied by the system on creation
// A file that will replace another is open to its owner alone until it is complete and has
// been given the replaced file's attributes: a named stand-in is never, even briefly, more open
// than the file it replaces.
constexpr mode_t ReplacingFileMode = 0600;
constexpr int NameTries = 64;
constexpr int SymbolicLinkHops = 40;  // as many as the system follows in one path

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh hidden name in the folder for a temporary file: short and fixed in form, so that it
// fits however long the target's own name is.
std::string TemporaryName() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = ".qtr-tmp.";
  for (int i = 0; i < 6; ++i) name.push_back(Letters[generator() % (sizeof Letters - 1)]);
  return name;
}

WriteOutcome Failure(WriteError error, int number) { return {error, number}; }

// The file being written and how it gets its name.
class PendingFile {
 public:
  ~PendingFile() { Discard(); }

  // An unnamed file in the folder, or where the file system has none a hidden named one.
  bool Create(int folder, mode_t mode) {
    folder_ = folder;
    descriptor_ = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (descriptor_ >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
    for (int i = 0; i < NameTries; ++i) {
      std::string name = TemporaryName();
      descriptor_ = ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
      if (descriptor_ >= 0) {
        named_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int Descriptor() const { return descriptor_; }

  std::string ReopenPath(const std::string& folderPath) const {
    if (!named_.empty()) return folderPath + "/" + named_;
    return SelfPath();
  }

  // Gives the complete file the name `target` in the folder: over whatever file has it when
  // `replace`, otherwise only while the name is free (EEXIST when it is taken).
  bool Commit(const std::string& target, bool replace) {
    if (named_.empty()) {
      // A new target is linked straight to its name; an existing one is replaced through a
      // temporary name, since a link never replaces a name. A kill between that link and the
      // rename below would leave the temporary name: two system calls apart, the one moment
      // no order of calls can close.
      if (LinkAs(target)) return true;
      if (errno != EEXIST || !replace) return false;
      for (int i = 0; i < NameTries && named_.empty(); ++i) {
        std::string name = TemporaryName();
        if (LinkAs(name)) named_ = std::move(name);
        else if (errno != EEXIST) return false;
      }
      if (named_.empty()) return false;
    }
    if (!replace) {
      // A named stand-in takes a free name only: linked to it, then its own name removed.
      if (::linkat(folder_, named_.c_str(), folder_, target.c_str(), 0) != 0) return false;
      ::unlinkat(folder_, std::exchange(named_, {}).c_str(), 0);
      return true;
    }
    if (::renameat(folder_, named_.c_str(), folder_, target.c_str()) != 0) return false;
    named_.clear();
    return true;
  }

  // Closes the file; an unnamed one vanishes with it, a named one is removed.
  void Discard() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    if (!named_.empty()) {
      const int saved = errno;
      ::unlinkat(folder_, named_.c_str(), 0);
      named_.clear();
      errno = saved;
    }
  }

  int Close() { return descriptor_ >= 0 ? ::close(std::exchange(descriptor_, -1)) : 0; }

 private:
  bool LinkAs(const std::string& name) const {
    if (::linkat(descriptor_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EACCES) return false;
    // Without the privilege that AT_EMPTY_PATH asks for, the same link through /proc.
    return ::linkat(AT_FDCWD, SelfPath().c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  // The file as the system names it through its descriptor, named or not.
  std::string SelfPath() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

  int folder_ = -1;
  int descriptor_ = -1;
  std::string named_;  // the temporary file's name while it has one
};

// The replaced file's permission bits, and its owner and group where allowed. Given once the
// content is written, so that a writer may still reopen the file by its path even when the
// replaced file was read-only.
void KeepAttributes(int descriptor, const struct stat& replaced) {
  if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0)
    (void)::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid);
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  (void)::fchmod(descriptor, replaced.st_mode & 07777);
}

}  // namespace

bool WriteAll(int descriptor, const void* bytes, std::size_t count) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t written = ::write(descriptor, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string WriteOutcome::Reason() const {
  const std::string why = Errno != 0 ? std::string(": ") + std::strerror(Errno) : std::string();
  switch (Error) {
    case WriteError::None: return "written";
    case WriteError::NotRegular: return "is not a regular file";
    case WriteError::Exists: return "exists";
    case WriteError::CannotCreate: return "cannot create a file in its folder" + why;
    case WriteError::WriteFailed: return "cannot write" + why;
    case WriteError::CannotCommit: return "cannot put the written file in place" + why;
  }
  return "cannot write";
}

std::string ResolveWriteTarget(const std::string& target) {
  // Followed link by link to the name the links end in, where the file is replaced, or created
  // for a link to a file that does not exist yet; the link stays a link.
  struct stat st {};
  std::string path = target;
  for (int hop = 0; hop < SymbolicLinkHops; ++hop) {
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return target;
    link.resize(static_cast<std::size_t>(n));
    if (link.front() == '/') {
      path = link;
    } else {
      path = FolderOf(path);
      path += '/';
      path += link;
    }
  }
  return target;  // a loop of links: refused where the system follows it
}

WriteOutcome WriteFileSafely(const std::string& target, const WriteOptions& options,
                             const std::function<bool(const NewFile&)>& write) {
  if (target.empty()) return Failure(WriteError::CannotCreate, ENOENT);
  const std::string path = ResolveWriteTarget(target);
  if (path.back() == '/') return Failure(WriteError::CannotCreate, EISDIR);
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return Failure(WriteError::NotRegular, 0);
  if (exists && !options.ReplaceExisting) return Failure(WriteError::Exists, 0);

  const std::string folderPath = FolderOf(path);
  const std::string name = BaseOf(path);
  const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Failure(WriteError::CannotCreate, errno);
  struct FolderCloser {
    int fd;
    ~FolderCloser() { ::close(fd); }
  } closer{folder};

  PendingFile file;
  if (!file.Create(folder, exists ? ReplacingFileMode : NewFileMode)) return Failure(WriteError::CannotCreate, errno);

  errno = 0;
  if (!write(NewFile(file.Descriptor(), file.ReopenPath(folderPath)))) return Failure(WriteError::WriteFailed, errno);
  if (exists) KeepAttributes(file.Descriptor(), existing);
  if (options.Durable && ::fsync(file.Descriptor()) != 0) return Failure(WriteError::WriteFailed, errno);
  if (!file.Commit(name, options.ReplaceExisting)) {
    const int reason = errno;
    return reason == EEXIST && !options.ReplaceExisting ? Failure(WriteError::Exists, 0) : Failure(WriteError::CannotCommit, reason);
  }
  // Every write was checked by the writer (and flushed to the disk when durable); closing a
  // local file after that reports nothing new.
  (void)file.Close();
  if (options.Durable) (void)::fsync(folder);
  return {};
}

}  // namespace recording
