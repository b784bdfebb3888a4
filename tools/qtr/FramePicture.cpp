// Drawing a frame with a viewer's own forms, and writing it out. The forms are created under a
// headless peer (platform::HeadlessProgram, as viewer-script's), with a canvas recorder in place of the window's paint
// box; the recorded operations are then painted by platform/qt's paint box painting, in the
// picture module (PictureModule.h), onto an image (PNG), an SVG generator or a reduced image
// (thumbnail). No window and no display are involved.
#include "tools/qtr/FramePicture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/Headless.h"
#include "recording/FrameRenderer.h"
#include "recording/RecordingFormat.h"
#include "recording/SafeWrite.h"
#include "recording/ViewerState.h"
#include "tools/qtr/Commands.h"
#include "tools/qtr/PictureModule.h"

namespace qtr {
namespace {

// 1234567 as "1,234,567".
std::string Thousands(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return value < 0 ? "-" + digits : digits;
}

// Bytes after DataStart as seconds of recording, to the millisecond.
std::string SecondsOf(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(bytes) / recording::BytesPerSecond);
  return text;
}

// Why the program refuses the recording at that time per frame, as File > Open decides it;
// nothing when it accepts it.
std::optional<std::string> Refusal(const platform::Program& program, const platform::TimePerFrame& time, const RecordingInput& input) {
  if (recording::IsValidRecording(input.Header, input.DataEnd, time.ColumnStep)) return std::nullopt;
  if (!input.SignatureAccepted) return std::string("not a valid Quentral(tm) file: wrong signature");
  const int64_t smallest = recording::SmallestDataEnd(time.ColumnStep) + recording::TailSize;
  return "not a valid Quentral(tm) file at " + std::string(time.Seconds) + " s per frame: " + std::string(program.Name) +
         " needs at least " + Thousands(smallest) + " bytes, the file has " + Thousands(input.FileSize);
}

// Writes `out` through one job of the picture module, loaded here, which paints `picture` into
// the new file's descriptor and returns 0 or an errno value.
int WriteWithModule(const FramePicture& picture, const std::string& out, bool replace,
                    const std::function<int(const PictureModule&, const platform::qt::ShownPicture&, int)>& job) {
  const PictureModule* module = LoadPictureModule();
  if (module == nullptr) return ExitFileProblem;
  const platform::qt::ShownPicture shown{.Width = picture.Width, .Height = picture.Height, .Background = picture.Background, .Ops = picture.Ops};
  const recording::WriteOutcome outcome =
      recording::WriteFileSafely(out, {.ReplaceExisting = replace}, [&](const recording::NewFile& file) {
        const int error = job(*module, shown, file.Descriptor());
        errno = error;
        return error == 0;
      });
  if (outcome) return ExitOk;
  Report(out, outcome.Error == recording::WriteError::Exists ? "exists (--force replaces it)" : outcome.Reason());
  return ExitFileProblem;
}

}  // namespace

std::optional<FramePicture> DrawFrame(RecordingInput& input, const FramePlace& place) {
  const platform::Program& program = *place.Program;
  const platform::TimePerFrame& time = program.TimesPerFrame[place.TimeRow];
  if (const auto why = Refusal(program, time, input)) {
    Report(input.Path, *why);
    return std::nullopt;
  }
  const int64_t frameSpan = int64_t{time.ColumnStep} * recording::FrameColumns;
  int64_t start = input.DataStart;
  if (!place.Offset) {
    // File > Open draws a first frame only from more sample data than one read.
    if (int64_t{input.DataEnd} <= int64_t{input.DataStart} + program.ReadChunk) {
      Report(input.Path, std::string(program.Name) + " draws no first frame: the sample data is not longer than one read of " +
                             Thousands(program.ReadChunk) + " bytes");
      return std::nullopt;
    }
  } else {
    start = *place.Offset;
    // The last whole frame starts FrameSpan before DataEnd, as the scroll bar's last place does.
    const int64_t last = std::max<int64_t>(input.DataStart, int64_t{input.DataEnd} - frameSpan);
    if (start < input.DataStart) {
      Report(input.Path, "byte " + Thousands(start) + " is in the header: the sample data starts at byte " + Thousands(input.DataStart));
      return std::nullopt;
    }
    if (start > last) {
      Report(input.Path, "the recording ends before the frame at byte " + Thousands(start) + " (" + SecondsOf(start - input.DataStart) +
                             ") is complete: the last whole frame at " + std::string(time.Seconds) + " s per frame starts at byte " +
                             Thousands(last) + " (" + SecondsOf(last - input.DataStart) + ")");
      return std::nullopt;
    }
  }

  platform::CanvasRecorder recorder;  // outlives the forms that draw on it
  const platform::HeadlessProgram forms(program);
  const platform::MainFormView& view = forms.View();
  view.PaintBox->Canvas.Sink = &recorder;
  recording::ViewerState& state = *view.State;
  state.FileName = input.Path;
  state.FileSize = input.FileSize;
  state.DataEnd = input.DataEnd;
  state.DataStart = input.DataStart;
  state.ColumnStep = time.ColumnStep;
  state.FrameSpan = static_cast<int32_t>(frameSpan);
  state.FrameStart = static_cast<int32_t>(start);
  state.File = std::move(input.File);
  std::fseek(state.File, static_cast<long>(start), SEEK_SET);
  const bool drawn = recording::RenderFrame(state, *view.Viewer, program.ReadChunk);
  if (std::ferror(state.File) != 0) {
    Report(input.Path, "cannot be read");
    return std::nullopt;
  }
  if (!drawn) {
    Report(input.Path, "the recording ends before the frame at byte " + Thousands(start) + " is complete");
    return std::nullopt;
  }
  FramePicture picture;
  picture.Width = view.PaintBox->Width;
  picture.Height = view.PaintBox->Height;
  picture.Background = view.PaintBox->GetColor();
  picture.Ops = recorder.Take();
  return picture;
}

std::size_t ThumbnailTimeRow(const platform::Program& program, const RecordingInput& input) {
  const auto fills = [&](std::size_t row) { return !Refusal(program, program.TimesPerFrame[row], input); };
  if (fills(program.InitialTime)) return program.InitialTime;
  std::optional<std::size_t> longest;
  std::size_t shortest = program.InitialTime;
  for (std::size_t row = 0; row < program.TimesPerFrame.size(); ++row) {
    const int32_t step = program.TimesPerFrame[row].ColumnStep;
    if (fills(row) && (!longest || step > program.TimesPerFrame[*longest].ColumnStep)) longest = row;
    if (step < program.TimesPerFrame[shortest].ColumnStep) shortest = row;
  }
  return longest.value_or(shortest);
}

int WritePng(const FramePicture& picture, double scale, const std::string& out, bool replace) {
  return WriteWithModule(picture, out, replace, [scale](const PictureModule& module, const platform::qt::ShownPicture& shown, int descriptor) {
    return module.WritePng(&shown, scale, descriptor);
  });
}

int WriteSvg(const FramePicture& picture, double scale, const std::string& out, bool replace) {
  return WriteWithModule(picture, out, replace, [scale](const PictureModule& module, const platform::qt::ShownPicture& shown, int descriptor) {
    return module.WriteSvg(&shown, scale, descriptor);
  });
}

int WriteThumbnail(const FramePicture& picture, int size, const std::string& out) {
  return WriteWithModule(picture, out, true, [size](const PictureModule& module, const platform::qt::ShownPicture& shown, int descriptor) {
    return module.WriteThumbnail(&shown, size, descriptor);
  });
}

}  // namespace qtr
