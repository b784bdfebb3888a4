/*
 * Opens recordings for the subcommands, reports each problem as one line on standard error, reads
 * times given on the command line and turns header texts from Latin-1 into UTF-8. OpenInput takes
 * the file size from the stream's end position, derives DataEnd from it, then reads the header and
 * keeps where that read ended as DataStart. ParseTime is the single parser behind TimeValidator,
 * so a time CLI11 accepts is one the subcommands can parse. Latin1ToUtf8 is a loop over
 * AppendLatin1AsUtf8.
 */
#include "tools/qtr/Input.h"

#include "recording/SaveCopy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qtr {

void Report(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "qtr: %s: %s\n", path.c_str(), why.c_str());
}

std::optional<RecordingInput> OpenInput(const std::string& path) {
  recording::RecordingStream::Refusal refusal;
  RecordingInput input;
  input.Path = path;
  input.File = recording::RecordingStream::Open(path, &refusal);
  if (input.File == nullptr) {
    Report(path, refusal.Reason());
    return std::nullopt;
  }
  std::fseek(input.File, 0, SEEK_END);
  // The narrowing cast cannot lose bits, because Open refuses anything larger than MaxFileSize.
  input.FileSize = static_cast<int32_t>(std::ftell(input.File));  // at most MaxFileSize: Open refuses more
  input.DataEnd = input.FileSize - recording::TailSize;
  const recording::HeaderRead header = recording::ReadFileHeader(input.File);
  // Only a stream error counts as a failure here; a file shorter than the header is still
  // returned.
  if (std::ferror(input.File) != 0) {
    Report(path, "cannot be read");
    return std::nullopt;
  }
  input.Header = header.Header;
  input.DataStart = header.DataStart;
  input.SignatureAccepted = recording::SignatureAccepted(header.Header);
  return input;
}

std::optional<double> ParseTime(const std::string& text) {
  // Only digits, '.' and ':' get through the loop below, so a sign, an exponent or a hex prefix is
  // refused. For example, "1:02:03.250" splits into "1", "02" and "03.250" and gives
  // (1*60+2)*60+3.25 = 3723.25 seconds.
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ':') {
      parts.emplace_back();
    } else if ((c >= '0' && c <= '9') || c == '.') {
      parts.back().push_back(c);
    } else {
      return std::nullopt;
    }
  }
  if (parts.size() > 3) return std::nullopt;
  double seconds = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part.empty() || part == ".") return std::nullopt;
    if (!last && part.find('.') != std::string::npos) return std::nullopt;  // only the seconds have a fraction
    char* end = nullptr;
    const double value = std::strtod(part.c_str(), &end);
    // This catches a second '.' such as "1.2.3", where strtod stops early.
    if (end != part.c_str() + part.size() || !std::isfinite(value)) return std::nullopt;
    // Only the first part may reach 60 or more, so "90:00" is 5400 seconds but "1:60" is refused.
    if (i > 0 && value >= 60) return std::nullopt;  // minutes and seconds after a colon stay below 60
    seconds = seconds * 60 + value;
  }
  return seconds;
}

CLI::Validator TimeValidator() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        if (ParseTime(text)) return {};
        return "'" + text + "' is not a time: seconds (12.5) or [[hh:]mm:]ss[.mmm] (1:02:03.250)";
      },
      "TIME");
}

std::string Lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool RefuseOutputOverInput(const std::string& out, const RecordingInput& input, const std::string& why) {
  if (!recording::IsSameFile(input.File, out)) return false;
  Report(out, why);
  return true;
}

void AppendLatin1AsUtf8(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    // For example, 0xE9 becomes 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) AppendLatin1AsUtf8(out, c);
  return out;
}

}  // namespace qtr
