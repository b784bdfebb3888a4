// qtr frame: a frame of a recording as the viewer draws it, as a PNG (the paint box's image, at
// a device pixel ratio for print) or an SVG. qtr thumbnail: the first frame, small, as a file
// manager's thumbnailer asks for it. Both draw with the viewer's own forms and frame renderer
// and the paint box's own painting (FramePicture.h); neither needs a display.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programs/ProgramRegistry.h"
#include "recording/RecordingFormat.h"
#include "tools/qtr/Commands.h"
#include "tools/qtr/FramePicture.h"
#include "tools/qtr/Input.h"

namespace qtr {
namespace {

constexpr double LargestScale = 8;
constexpr int DefaultThumbnailSize = 256;

// Filled by the command line; the callback then settles Place and Svg from the text options, and
// Frame may still set Place.Offset from --at once the file's DataStart is known. It is held by a
// shared_ptr so that the run set by the callback outlives AddFrameCommand.
struct FrameOptions {
  std::string File;
  std::string Out;
  std::string Program;
  std::string Time;
  std::string At;
  // Copied into Place only when --offset was given, so its default of 0 never stands for a chosen
  // offset.
  int64_t Offset = 0;
  double Scale = 1;
  bool Force = false;
  // Resolved when the command line is parsed.
  FramePlace Place;
  bool Svg = false;
};

// Used on OUT lowercased, so ".PNG" counts as ".png".
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The row of the program's times per frame named on the command line ("2", "0.131", also
// written "2.0" or "00:02"); nothing when it has no such row.
std::optional<std::size_t> TimeRowNamed(const platform::Program& program, const std::string& text) {
  // A text that is no time gives nothing here and can then match a row only by its exact text.
  const std::optional<double> seconds = ParseTime(text);
  for (std::size_t row = 0; row < program.TimesPerFrame.size(); ++row) {
    const std::string name(program.TimesPerFrame[row].Seconds);
    // Two times that parse to the same seconds match: "00:02" and "2.0" both give 2, as a row
    // named "2" does. A row name that does not parse gives nothing and never equals a parsed time.
    if (text == name || (seconds && seconds == ParseTime(name))) return row;
  }
  return std::nullopt;
}

std::string TimeNames(const platform::Program& program, const std::string& separator) {
  std::string names;
  for (const platform::TimePerFrame& time : program.TimesPerFrame) names += (names.empty() ? "" : separator) + std::string(time.Seconds);
  return names;
}

// What --time lists in the help: each program's choice.
std::string TimeHelp() {
  std::string help = "Time per frame in seconds, one of the program's: ";
  bool first = true;
  for (const platform::Program* program : programs::Programs()) {
    help += (first ? "" : "; ") + std::string(program->Name) + " " + TimeNames(*program, ", ");
    first = false;
  }
  return help + " (default: the program's at start)";
}

// The frame's first byte for --at: that many seconds of sample data after DataStart, made even
// (a frame starts on a sample word). Seconds beyond any recording give a byte past every end.
int64_t OffsetAt(double seconds, int32_t dataStart) {
  // The negated comparison also sends a value too large for int64_t to the past-every-end byte
  // instead of the cast. Clearing the low bit rounds down to a word: 1,001 bytes in gives
  // DataStart + 1,000.
  const double bytes = std::floor(seconds * recording::BytesPerSecond);
  if (!(bytes < static_cast<double>(recording::MaxFileSize))) return recording::MaxFileSize + 1;
  return dataStart + (static_cast<int64_t>(bytes) & ~int64_t{1});
}

int Frame(FrameOptions& o) {
  std::optional<RecordingInput> input = OpenInput(o.File);
  if (!input) return ExitFileProblem;
  if (RefuseOutputOverInput(o.Out, *input, "is the recording itself")) return ExitFileProblem;
  // TimeValidator has already accepted --at, so ParseTime gives a value here. --at waits until now
  // because the offset depends on this file's DataStart.
  if (!o.At.empty()) o.Place.Offset = OffsetAt(*ParseTime(o.At), input->DataStart);
  const std::optional<FramePicture> picture = DrawFrame(*input, o.Place);
  if (!picture) return ExitFileProblem;
  // Each writer returns the exit status itself.
  return o.Svg ? WriteSvg(*picture, o.Scale, o.Out, o.Force) : WritePng(*picture, o.Scale, o.Out, o.Force);
}

void AddFrameCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<FrameOptions>();
  CLI::App* command = app.add_subcommand("frame", "Draw a frame of a recording as the viewer draws it, as PNG or SVG");
  command->footer(
      "Without --at or --offset: the first frame, as File > Open draws it. A frame starts at the earliest at the start of "
      "the sample data and at the latest one frame's span before its end. A file the program would refuse at that time per "
      "frame is refused with the reason. A PNG at scale 1 is the paint box's picture pixel for pixel. OUT is written whole "
      "or not at all; an existing OUT is replaced only with --force.");
  command->add_option("FILE", options->File, "The recording")->required();
  command->add_option("-o,--output", options->Out, "The picture to write: OUT.png or OUT.svg")->required();
  std::vector<std::string> names;
  for (const platform::Program* program : programs::Programs()) names.emplace_back(program->Name);
  // Without --program the first program in Programs() draws, the same one the thumbnail uses.
  command->add_option("--program", options->Program, "The viewer that draws it (default: " + names.front() + ")")
      ->check(CLI::IsMember(names));
  command->add_option("--time", options->Time, TimeHelp());
  CLI::Option* at =
      command->add_option("--at", options->At, "The frame that starts this far into the sample data: seconds or [[hh:]mm:]ss[.mmm]")
          ->check(TimeValidator());
  CLI::Option* offset = command->add_option("--offset", options->Offset, "The frame that starts at this byte of the file")
                            ->check(CLI::Range(int64_t{0}, int64_t{recording::MaxFileSize}));
  // Giving both --at and --offset is a usage error raised by the parser.
  at->excludes(offset);
  command->add_option("--scale", options->Scale, "Device pixels per paint-box pixel (PNG) or times the paint box's size (SVG)")
      ->check(CLI::Range(1.0, LargestScale))
      ->capture_default_str();
  command->add_flag("--force", options->Force, "Replace an existing OUT");
  // Runs after parsing; a ValidationError thrown here is reported as bad usage, so nothing is
  // opened before these checks pass.
  command->callback([&run, options, offset] {
    FrameOptions& o = *options;
    const std::string extension = Lowercase(o.Out);
    if (!EndsWith(extension, ".png") && !EndsWith(extension, ".svg"))
      throw CLI::ValidationError("--output", "'" + o.Out + "' ends neither in .png nor in .svg");
    o.Svg = EndsWith(extension, ".svg");
    // The name has passed IsMember against the same list, so FindProgram is given only a known
    // name.
    o.Place.Program = o.Program.empty() ? programs::Programs().front() : programs::FindProgram(o.Program);
    const platform::Program& program = *o.Place.Program;
    // The program's initial time per frame, unless --time names one of its rows.
    o.Place.TimeRow = program.InitialTime;
    if (!o.Time.empty()) {
      const std::optional<std::size_t> row = TimeRowNamed(program, o.Time);
      if (!row)
        throw CLI::ValidationError("--time", std::string(program.Name) + " has no time per frame of " + o.Time + " s; it has " +
                                                 TimeNames(program, ", "));
      o.Place.TimeRow = *row;
    }
    // count() tells "--offset 0" apart from no --offset: without either option Place.Offset keeps
    // its empty default, which draws the first frame.
    if (offset->count() > 0) o.Place.Offset = o.Offset;
    run = [options] { return Frame(*options); };
  });
}

struct ThumbnailOptions {
  std::string File;
  std::string Out;
  int Size = DefaultThumbnailSize;
};

// Always the first program, a time row chosen by ThumbnailTimeRow for this file, and no offset, so
// the first frame.
int Thumbnail(const ThumbnailOptions& o) {
  std::optional<RecordingInput> input = OpenInput(o.File);
  if (!input) return ExitFileProblem;
  if (RefuseOutputOverInput(o.Out, *input, "is the recording itself")) return ExitFileProblem;
  const platform::Program& program = *programs::Programs().front();
  const FramePlace first{.Program = &program, .TimeRow = ThumbnailTimeRow(program, *input), .Offset = std::nullopt};
  const std::optional<FramePicture> picture = DrawFrame(*input, first);
  if (!picture) return ExitFileProblem;
  // Unlike frame, there is no --force: an existing OUT is replaced, as the help for OUT says.
  return WriteThumbnail(*picture, o.Size, o.Out);
}

void AddThumbnailCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<ThumbnailOptions>();
  CLI::App* command = app.add_subcommand("thumbnail", "Draw the first frame of a recording small, as a file manager's thumbnail (PNG)");
  const platform::Program& program = *programs::Programs().front();
  command->footer("The first frame as " + std::string(program.Name) + " draws it at " +
                  std::string(program.TimesPerFrame[program.InitialTime].Seconds) +
                  " s per frame (a shorter recording at the longest time per frame it fills), painted at the reduced size with "
                  "lines one pixel wide. A file no viewer accepts gets no thumbnail (exit status 1, nothing written). The "
                  "thumbnailer entry of file managers runs: qtr thumbnail --size %s %i %o");
  // The default 256 lies inside the accepted 16..1024.
  command->add_option("--size", options->Size, "The thumbnail fits SIZE x SIZE pixels")->check(CLI::Range(16, 1024))->capture_default_str();
  command->add_option("FILE", options->File, "The recording")->required();
  command->add_option("OUT", options->Out, "The PNG to write; replaced when it exists")->required();
  command->callback([&run, options] { run = [options] { return Thumbnail(*options); }; });
}

}  // namespace

// Both subcommands are registered on the same app and share the one run.
void AddFrameCommands(CLI::App& app, Run& run) {
  AddFrameCommand(app, run);
  AddThumbnailCommand(app, run);
}

}  // namespace qtr
