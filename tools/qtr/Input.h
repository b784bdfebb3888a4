// What qtr's subcommands share: a recording opened for reading as the viewers open one (never
// blocking, refusing what is not a regular file or is larger than 2,147,483,647 bytes), one
// line on standard error for each problem, and times given on the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "recording/RecordingFormat.h"

namespace qtr {

// A recording opened for reading, with what its header and size say.
struct RecordingInput {
  std::string Path;
  recording::RecordingStream File;
  int32_t FileSize = 0;
  int32_t DataEnd = 0;    // FileSize - 32
  int32_t DataStart = 0;  // where the header read ended: 92 for a file of at least 92 bytes
  recording::FileHeader Header;
  bool SignatureAccepted = false;
};

// Opens `path`; on failure reports "qtr: PATH: why" and returns nothing.
std::optional<RecordingInput> OpenInput(const std::string& path);

// One line on standard error: "qtr: PATH: why".
void Report(const std::string& path, const std::string& why);

// A time on the command line: seconds ("12.5") or "[[hh:]mm:]ss[.mmm]" ("1:02:03.250").
// Nothing for anything else, a negative time included.
std::optional<double> ParseTime(const std::string& text);

// A CLI11 check of a time on the command line (ParseTime), so that a bad one is a usage error.
CLI::Validator TimeValidator();

// `text` with its ASCII letters in lower case (file name extensions, format names).
std::string Lowercase(std::string text);

// Reports `why` about `out` and returns true when `out` names the file `input` reads (by any
// path, symbolic or hard link): no output may be written over its own input.
bool RefuseOutputOverInput(const std::string& out, const RecordingInput& input, const std::string& why);

// One Latin-1 character appended to `out` as UTF-8 (one byte below 0x80, two from there on).
void AppendLatin1AsUtf8(std::string& out, unsigned char c);

// A text of the header (Latin-1 bytes up to the first NUL) as UTF-8.
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace qtr
