// The one way every file of the project is written (Save As, and each file the qtr command
// writes): the new content goes to an unnamed file in the target's folder, which is given the
// target's name only once it is complete, by a rename over the target. So a failure or a kill
// at any moment leaves either the old file or the complete new one, and nothing else: no
// partial target, no emptied target, no stray temporary file.
//
// - A target that exists and is not a regular file (a folder, a device, a FIFO, a socket) is
//   refused before anything is written; looking at it never blocks.
// - A symbolic link is followed: the file it names is replaced (or, for a link to a file that
//   does not exist yet, created) and the link stays a link.
// - A replaced file's permission bits are kept, and its owner and group where the system
//   allows it (the group alone when the owner cannot be given; never a failure for that). A
//   new file gets 0666 less the umask, as any newly created file. While it is written, a file
//   that will replace another is open to its owner alone.
// - Other hard links of a replaced file keep the old content: the chosen name gets the new file.
// - Where the file system has no unnamed files (O_TMPFILE), a hidden named temporary file
//   ".qtr-tmp.XXXXXX" in the same folder stands in for it, removed on every failure (though not
//   after a kill). An unnamed file that replaces an existing target is given such a name for
//   the moment between its link and its rename, the one window a kill could leave it in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace recording {

// The file being written, handed to the caller's writer.
class NewFile {
 public:
  NewFile(int descriptor, std::string reopenPath) : descriptor_(descriptor), reopenPath_(std::move(reopenPath)) {}
  // Open for writing, at offset 0, empty. The writer may write, seek and truncate it; it must
  // not close it.
  int Descriptor() const { return descriptor_; }
  // A path that opens this same file again, for a library that only takes a path; valid while
  // the writer runs.
  const std::string& ReopenPath() const { return reopenPath_; }

 private:
  int descriptor_;
  std::string reopenPath_;
};

struct WriteOptions {
  bool ReplaceExisting = true;  // false: an existing target is refused (WriteError::Exists)
  // Flush the file and then the folder to the disk before returning, so that a power cut
  // right after cannot bring back the old file or lose the new name. Costs the time the disk
  // takes; Save As asks for it.
  bool Durable = false;
};

enum class WriteError {
  None,
  NotRegular,    // the target exists and is not a regular file
  Exists,        // the target exists and ReplaceExisting is false
  CannotCreate,  // no file could be made in the target's folder (missing, not writable, ...)
  WriteFailed,   // the writer reported a failure (disk full, the file-size limit, a read error)
  CannotCommit,  // the finished file could not be given the target's name
};

struct WriteOutcome {
  WriteError Error = WriteError::None;
  int Errno = 0;  // the system's reason, where there is one
  explicit operator bool() const { return Error == WriteError::None; }
  // One line for a person: "is not a regular file", "cannot write: No space left on device".
  std::string Reason() const;
};

// Writes all of `count` bytes to `descriptor`, through short writes and interruptions; false
// with errno set on failure. What the writers of a NewFile write with.
bool WriteAll(int descriptor, const void* bytes, std::size_t count);

// Writes `target` through `write`, which returns false on failure (leaving errno set to the
// reason where it has one). Only a complete file ever gets the target's name.
WriteOutcome WriteFileSafely(const std::string& target, const WriteOptions& options,
                             const std::function<bool(const NewFile&)>& write);

// Where `target` really is written: a symbolic link followed to the file it names, or for a
// link to a file that does not exist yet, to the name the file will be made under.
std::string ResolveWriteTarget(const std::string& target);

}  // namespace recording
