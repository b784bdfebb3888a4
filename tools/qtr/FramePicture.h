// A frame of a recording as a picture, drawn by a viewer program's own forms and frame renderer
// and painted by the paint box's own painting code: as a PNG (the paint box's image, at any
// device pixel ratio), as an SVG, or as a thumbnail that fits a square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "platform/Program.h"
#include "tools/qtr/Input.h"

namespace qtr {

// Which frame: the program, its time per frame (a row of its TimesPerFrame) and where the frame
// starts.
struct FramePlace {
  const platform::Program* Program = nullptr;
  std::size_t TimeRow = 0;
  std::optional<int64_t> Offset;  // the frame's first byte; nothing: the first frame, as File > Open draws it
};

// What the paint box shows after the frame: its size and colour, and the canvas operations the
// frame drew (the paint box cleared, the border, the frame's polyline).
struct FramePicture {
  int32_t Width = 0;
  int32_t Height = 0;
  platform::Color Background = platform::clWhite;
  std::vector<platform::CanvasOp> Ops;
};

// The frame the program draws from that place of `input`, whose stream it takes over: the
// program's forms are made headless, the recording is checked as File > Open checks it at that
// time per frame, and RenderFrame draws on the paint box. When the program would refuse the
// file, or the recording ends before the frame is complete, reports "qtr: PATH: why" and
// returns nothing.
std::optional<FramePicture> DrawFrame(RecordingInput& input, const FramePlace& place);

// The row of the program's times per frame for a thumbnail: the one in force at start when the
// recording fills a frame there, or else the longest that it fills, so that a short recording
// still shows what the viewer shows of it; with none, the shortest (whose refusal then says
// how small a recording can be).
std::size_t ThumbnailTimeRow(const platform::Program& program, const RecordingInput& input);

// Each writes `out` through recording::WriteFileSafely and returns the exit status, reporting
// a failure as "qtr: OUT: why". The painting is the picture module's (PictureModule.h), loaded
// on first use; a module that cannot be loaded is reported and nothing is written.
// The paint box's image at `scale` device pixels per paint-box pixel, as PNG.
int WritePng(const FramePicture& picture, double scale, const std::string& out, bool replace);
// The picture as SVG, `scale` times the paint box's size.
int WriteSvg(const FramePicture& picture, double scale, const std::string& out, bool replace);
// The picture reduced to fit `size` x `size` pixels, as PNG; replaces an existing `out`.
int WriteThumbnail(const FramePicture& picture, int size, const std::string& out);

}  // namespace qtr
