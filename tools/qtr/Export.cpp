// qtr export: a recording's sample data (from DataStart to DataEnd; the 32-byte tail never, a
// last odd byte dropped) as WAV, EDF+ or CSV (ExportFormats.h says how each carries the levels).
//
// --from and --to choose a range: a time maps to the sample word at time x 44,100, rounded down,
// clamped to the data; --to is the first word left out. What the command line alone shows to be
// wrong is a usage error (exit 2): a time that is not one, --to not after --from, an unknown
// format. What depends on the file is a file problem (exit 1): it cannot be read, it is not a
// recording (unless --force), the range holds no sample word, OUT is the input itself, OUT exists
// (unless --force) or cannot be written.
//
// OUT is written only through recording::WriteFileSafely: never partly, never over the input,
// replacing an existing file only with --force, refusing anything but a regular file.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "recording/RecordingFormat.h"
#include "recording/SafeWrite.h"
#include "recording/SaveCopy.h"
#include "tools/qtr/Commands.h"
#include "tools/qtr/ExportFormats.h"
#include "tools/qtr/Input.h"
#include "tools/qtr/Progress.h"

namespace qtr {
namespace {

enum class Format { Wav, Edf, Csv };

struct FormatName {
  const char* Name;
  Format Value;
};
constexpr FormatName Formats[] = {{"wav", Format::Wav}, {"edf", Format::Edf}, {"csv", Format::Csv}};

struct Options {
  std::string In;
  std::string Out;
  std::string FormatChoice;  // empty: from OUT's extension
  std::string From;
  std::string To;
  bool Force = false;
  bool Quiet = false;
};

// --format when given, otherwise OUT's extension (any case).
std::optional<Format> FormatOf(const Options& o) {
  std::string name = o.FormatChoice;
  if (name.empty()) {
    const auto slash = o.Out.find_last_of('/');
    const auto dot = o.Out.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    name = o.Out.substr(dot + 1);
  }
  name = Lowercase(name);
  for (const FormatName& f : Formats)
    if (name == f.Name) return f.Value;
  return std::nullopt;
}

// The word index of a time: time x 44,100 rounded down, clamped to 0..words. A hair's breadth
// is added so that a time written in decimal ("0.3") lands on its word although its binary
// value lies just below it.
int64_t WordAt(double seconds, int64_t words) {
  const double index = std::floor(seconds * SamplesPerSecond + 1e-6);
  if (!(index < static_cast<double>(words))) return words;
  return std::max<int64_t>(static_cast<int64_t>(index), 0);
}

int Export(const Options& o) {
  const std::optional<Format> format = FormatOf(o);
  if (!format) {
    Report(o.Out, "unknown format: name it .wav, .edf or .csv, or give --format");
    return ExitUsage;
  }
  // Checked by the command line already; without --to the range runs to the end of the data.
  const std::optional<double> from = o.From.empty() ? std::optional<double>(0.0) : ParseTime(o.From);
  const std::optional<double> to = o.To.empty() ? std::optional<double>(std::numeric_limits<double>::infinity()) : ParseTime(o.To);
  if (!from || !to) {
    Report(o.In, "--from and --to take seconds or [[hh:]mm:]ss[.mmm]");
    return ExitUsage;
  }
  if (*to <= *from) {
    Report("--to " + o.To, "is not after --from " + (o.From.empty() ? std::string("0") : o.From));
    return ExitUsage;
  }

  std::optional<RecordingInput> input = OpenInput(o.In);
  if (!input) return ExitFileProblem;
  if (!input->SignatureAccepted && !o.Force) {
    Report(o.In, "is not a Quentral recording (wrong signature); --force exports it anyway");
    return ExitFileProblem;
  }
  const int64_t words = std::max<int64_t>(int64_t{input->DataEnd} - input->DataStart, 0) / 2;
  const int64_t first = WordAt(*from, words);
  const int64_t end = WordAt(*to, words);
  if (first >= end) {
    Report(o.In, words == 0 ? "holds no sample word to export" : "the range holds no sample word (the data ends at " +
                                                                      std::to_string(words) + " words)");
    return ExitFileProblem;
  }
  if (RefuseOutputOverInput(o.Out, *input, "is the input file itself")) return ExitFileProblem;

  Progress progress("qtr: export", end - first, Progress::WantedOnStandardError(o.Quiet));
  WordSource source(::fileno(input->File), input->DataStart, first, end - first, progress);
  const std::string title = recording::TitleOf(input->Header);
  std::string why;
  const recording::WriteOutcome outcome =
      recording::WriteFileSafely(o.Out, {.ReplaceExisting = o.Force, .Durable = false}, [&](const recording::NewFile& file) {
        switch (*format) {
          case Format::Wav: return WriteWav(file, source, title, why);
          case Format::Edf: return WriteEdf(file, source, title, why);
          case Format::Csv: return WriteCsv(file, source, why);
        }
        return false;
      });
  progress.Finish();
  if (outcome) return ExitOk;
  if (source.ReadFailed()) {
    Report(o.In, source.ReadError());
  } else if (outcome.Error == recording::WriteError::Exists) {
    Report(o.Out, "exists; --force replaces it");
  } else if (outcome.Error == recording::WriteError::WriteFailed && outcome.Errno == 0 && !why.empty()) {
    Report(o.Out, "cannot write: " + why);
  } else {
    Report(o.Out, outcome.Reason());
  }
  return ExitFileProblem;
}

}  // namespace

void AddExportCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand("export", "Write a recording's sample data as WAV, EDF+ or CSV");
  command->footer(
      "Levels (0..8191) are kept exactly: WAV 16-bit PCM = level x 8 - 32768; EDF+ digital value = "
      "level (0..8191, physical the same, 0.1 s data records, a last partial record filled up with the "
      "last level and the annotation \"End of data: N samples\"); CSV lines \"seconds,level\" with the "
      "time from the start of the sample data.\n"
      "A time maps to the sample word at time x 44100, rounded down; --to is the first word left out.\n"
      "OUT is written whole or not at all; an existing OUT is replaced only with --force.");
  command->add_option("FILE", options->In, "The recording to export")->required();
  command->add_option("-o,--output", options->Out, "The file to write: .wav, .edf or .csv")->required();
  command->add_option("--from", options->From, "Start at this time: seconds or [[hh:]mm:]ss[.mmm] (the start)")
      ->check(TimeValidator());
  command->add_option("--to", options->To, "End before this time (the end of the data)")->check(TimeValidator());
  std::vector<std::string> names;
  for (const FormatName& f : Formats) names.emplace_back(f.Name);
  command->add_option("--format", options->FormatChoice, "wav, edf or csv; instead of OUT's extension")
      ->check(CLI::IsMember(names, CLI::ignore_case));
  command->add_flag("--force", options->Force, "Replace an existing OUT; export a file whose signature is wrong");
  command->add_flag("--quiet", options->Quiet, "No progress bar");
  command->callback([&run, options] { run = [options] { return Export(*options); }; });
}

}  // namespace qtr
