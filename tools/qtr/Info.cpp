// qtr info: what each recording's header and size say, and which time per frame of each program
// would accept it, as aligned text or (--json) one JSON document for all the files.
//
// Quick over many files: a file is opened as the viewers open one (never blocking, refusing what
// is not a regular file or is larger than 2,147,483,647 bytes), without a stream: its size taken
// from the system and its 92 header bytes read with one call; nothing more is read. The text goes out through one
// buffer for all the files.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programs/ProgramRegistry.h"
#include "recording/RecordingFormat.h"
#include "tools/qtr/Commands.h"
#include "tools/qtr/Input.h"

namespace qtr {
namespace {

using recording::BytesPerSecond;
using recording::HeaderSize;

struct Options {
  std::vector<std::string> Files;
  bool Json = false;
};

// What one file's header and size say.
struct Facts {
  int64_t Size = 0;
  recording::FileHeader Header;
};

// Reads the size and the header of `path` (a short file leaves the rest of the header zero, as
// recording::ReadFileHeader does); on failure the reason, as the viewers' opening gives it.
bool ReadFacts(const std::string& path, Facts& facts, std::string& why) {
  recording::RecordingStream::Refusal refusal;
  const int fd = recording::RecordingStream::OpenDescriptor(path, refusal, &facts.Size);
  if (fd < 0) {
    why = refusal.Reason();
    return false;
  }
  facts.Header = {};
  auto* bytes = reinterpret_cast<unsigned char*>(&facts.Header);
  std::size_t got = 0;
  while (got < sizeof facts.Header) {
    const ssize_t n = ::pread(fd, bytes + got, sizeof facts.Header - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

// The values shown for one file.
struct Values {
  int32_t DataEnd;
  int64_t DataBytes;    // of sample data: DataEnd - 92, 0 when less
  int64_t SampleWords;  // DataBytes / 2
  int64_t Milliseconds;  // of the sample data at 88,200 bytes per second, rounded down
  recording::RecordLength Estimate;
};

Values ValuesOf(const Facts& facts) {
  Values v{};
  v.DataEnd = static_cast<int32_t>(facts.Size - recording::TailSize);
  v.DataBytes = std::max<int64_t>(int64_t{v.DataEnd} - HeaderSize, 0);
  v.SampleWords = v.DataBytes / 2;
  v.Milliseconds = v.DataBytes * 1000 / BytesPerSecond;
  v.Estimate = recording::RecordLengthEstimate(v.DataEnd);
  return v;
}

// --- text ---

constexpr std::size_t FlushAt = std::size_t{60} * 1024;

void Flush(std::string& out) {
  if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

void AppendNumber(std::string& out, int64_t value) {
  char text[24];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<std::size_t>(end - text));
}

// A control character as \xHH, so that no file's bytes can move the cursor or break a line.
void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char Hex[] = "0123456789abcdef";
  const char escaped[] = {'\\', 'x', Hex[c >> 4], Hex[c & 15]};
  out.append(escaped, sizeof escaped);
}

// Latin-1 text as UTF-8, control characters (C0, DEL, C1) escaped.
void AppendLatin1(std::string& out, std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
      AppendEscaped(out, c);
    else
      AppendLatin1AsUtf8(out, c);
  }
}

// A path as given (in the system's encoding), control characters escaped.
void AppendPath(std::string& out, const std::string& path) {
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) AppendEscaped(out, c);
    else out.push_back(ch);
  }
}

// hh:mm:ss.mmm
void AppendClock(std::string& out, int64_t milliseconds) {
  char text[40];
  const int64_t s = milliseconds / 1000;
  const int n = std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(s / 3600),
                              static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                              static_cast<long long>(milliseconds % 1000));
  out.append(text, static_cast<std::size_t>(n));
}

// The labels of the text, each padded to one width: the fixed ones, then one per program and
// time per frame ("calvora 60 s"), in the registry's order.
class TextLayout {
 public:
  TextLayout() {
    for (const platform::Program* program : programs::Programs())
      for (const platform::TimePerFrame& time : program->TimesPerFrame)
        times_.push_back(std::string(program->Name) + " " + std::string(time.Seconds) + " s");
    std::size_t width = 0;
    for (const char* label : Fixed) width = std::max(width, std::strlen(label));
    for (const std::string& label : times_) width = std::max(width, label.size());
    auto pad = [&](std::string_view label) { return "  " + std::string(label) + std::string(width + 2 - label.size(), ' '); };
    for (std::size_t i = 0; i < std::size(Fixed); ++i) fixed_[i] = pad(Fixed[i]);
    for (std::string& label : times_) label = pad(label);
  }

  void Write(std::string& out, const std::string& path, const Facts& facts) const {
    const recording::FileHeader& h = facts.Header;
    const Values v = ValuesOf(facts);
    AppendPath(out, path);
    out += '\n';
    out += fixed_[Size];
    AppendNumber(out, facts.Size);
    out += " bytes\n";
    const std::pair<Label, std::string_view> texts[] = {{Title, recording::TextOf(h.TitleText)},
                                                        {Info1, recording::TextOf(h.InfoText1)},
                                                        {Info2, recording::TextOf(h.InfoText2)},
                                                        {Info3, recording::TextOf(h.InfoText3)},
                                                        {Signature, recording::TextOf(h.Signature)}};
    for (const auto& [label, text] : texts) {
      out += fixed_[label];
      AppendLatin1(out, text);
      out += '\n';
    }
    out += fixed_[SignatureTest];
    out += recording::SignatureAccepted(h) ? "passes\n" : "fails\n";
    out += fixed_[DataEnd];
    AppendNumber(out, v.DataEnd);
    out += '\n';
    out += fixed_[Words];
    AppendNumber(out, v.SampleWords);
    out += '\n';
    out += fixed_[Duration];
    AppendClock(out, v.Milliseconds);
    out += '\n';
    out += fixed_[Estimate];
    AppendNumber(out, v.Estimate.Minutes);
    out += " min ";
    AppendNumber(out, v.Estimate.Seconds);
    out += " s\n";
    std::size_t row = 0;
    for (const platform::Program* program : programs::Programs()) {
      for (const platform::TimePerFrame& time : program->TimesPerFrame) {
        out += times_[row++];
        out += recording::IsValidRecording(h, v.DataEnd, time.ColumnStep) ? "accepted\n" : "rejected\n";
      }
    }
    out += '\n';
  }

 private:
  enum Label : std::size_t { Size, Title, Info1, Info2, Info3, Signature, SignatureTest, DataEnd, Words, Duration, Estimate };
  static constexpr const char* Fixed[] = {"size",      "title",          "info text 1", "info text 2",
                                          "info text 3", "signature",      "signature test", "DataEnd",
                                          "sample words", "duration",      "length estimate"};
  std::string fixed_[std::size(Fixed)];
  std::vector<std::string> times_;
};

// --- JSON ---

using Json = nlohmann::ordered_json;

Json JsonOf(const std::string& path, const Facts& facts) {
  const recording::FileHeader& h = facts.Header;
  const Values v = ValuesOf(facts);
  Json accepted = Json::object();
  for (const platform::Program* program : programs::Programs()) {
    Json times = Json::object();
    for (const platform::TimePerFrame& time : program->TimesPerFrame)
      times[std::string(time.Seconds)] = recording::IsValidRecording(h, v.DataEnd, time.ColumnStep);
    accepted[std::string(program->Name)] = std::move(times);
  }
  auto text = [](std::string_view field) { return Latin1ToUtf8(std::string(field)); };
  std::string clock;
  AppendClock(clock, v.Milliseconds);
  return Json{
      {"path", path},
      {"size", facts.Size},
      {"title", text(recording::TextOf(h.TitleText))},
      {"info_text_1", text(recording::TextOf(h.InfoText1))},
      {"info_text_2", text(recording::TextOf(h.InfoText2))},
      {"info_text_3", text(recording::TextOf(h.InfoText3))},
      {"signature", text(recording::TextOf(h.Signature))},
      {"signature_accepted", recording::SignatureAccepted(h)},
      {"data_end", v.DataEnd},
      {"sample_words", v.SampleWords},
      {"duration", clock},
      {"duration_seconds", static_cast<double>(v.DataBytes) / BytesPerSecond},
      {"length_estimate", {{"minutes", v.Estimate.Minutes}, {"seconds", v.Estimate.Seconds}}},
      {"accepted", std::move(accepted)},
  };
}

int Info(const Options& o) {
  bool anyBad = false;
  Facts facts;
  std::string why;
  if (o.Json) {
    Json files = Json::array();
    for (const std::string& path : o.Files) {
      if (ReadFacts(path, facts, why)) {
        files.push_back(JsonOf(path, facts));
      } else {
        Report(path, why);
        files.push_back(Json{{"path", path}, {"error", why}});
        anyBad = true;
      }
    }
    // Paths are bytes; one that is not UTF-8 is shown with replacement characters.
    const std::string document = Json{{"files", std::move(files)}}.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    const TextLayout layout;
    std::string out;
    out.reserve(FlushAt + 4096);
    for (const std::string& path : o.Files) {
      if (ReadFacts(path, facts, why)) {
        layout.Write(out, path, facts);
        if (out.size() >= FlushAt) Flush(out);
      } else {
        Flush(out);  // what came before stays before the report
        std::fflush(stdout);
        Report(path, why);
        anyBad = true;
      }
    }
    Flush(out);
  }
  return std::fflush(stdout) == 0 && !anyBad ? ExitOk : ExitFileProblem;
}

}  // namespace

void AddInfoCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand("info", "Show what recordings hold and which times per frame accept them");
  command->footer(
      "For each FILE: size, title line, the other header texts, the signature and whether it passes, "
      "DataEnd, sample words, the duration of the sample data (88,200 bytes per second), the record "
      "length estimate, and for each program and time per frame whether it accepts the file. A file "
      "that cannot be read is reported and the others still listed; the exit status is then 1.");
  command->add_option("FILE", options->Files, "Recordings")->required();
  command->add_flag("--json", options->Json, "One JSON document for all the files");
  command->callback([&run, options] { run = [options] { return Info(*options); }; });
}

}  // namespace qtr
