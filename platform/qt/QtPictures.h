// A paint box's picture written as a file: a PNG (the paint box's own image, at any device pixel
// ratio), an SVG, or a thumbnail reduced to fit a square, all painted by the paint box's own
// painting code (QtPaintBox.h) from the canvas operations a headless paint box recorded.
//
// The interface has no Qt types: qtr builds this unit as a module of its own (the picture
// module) that it loads only when it draws a picture, so that its other commands start without
// loading Qt. The module's entry points are the extern "C" functions below, found by name; a
// loader checks QtrPicturesVersion() against PicturesVersion before it calls any other, and
// refuses a module built from another version of this interface.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Headless.h"

namespace platform::qt {

// What a paint box showed: its size in paint-box pixels, its colour, and the operations drawn
// on it in order.
struct ShownPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  Color Background = clWhite;
  std::span<const CanvasOp> Ops;
};

// The version of this interface (ShownPicture and the entry points' signatures); raised with
// every change to either.
inline constexpr int PicturesVersion = 1;

// Each writes the picture to `descriptor`, open for writing at its start, and neither closes
// it nor writes past what it wrote. Returns 0, or an errno value saying why it failed (EIO
// where the system gave no reason).

// The paint box's image at `scale` device pixels per paint-box pixel, as PNG, with a density of
// 96 dots per inch per device pixel ratio (so that every scale prints at one size).
int WritePicturePng(const ShownPicture& picture, double scale, int descriptor);
// The picture as SVG, `scale` times the paint box's size, in paint-box pixels as CSS pixels.
int WritePictureSvg(const ShownPicture& picture, double scale, int descriptor);
// The picture painted straight at the size that fits `size` x `size` pixels, with lines never
// thinner than one pixel, as PNG.
int WritePictureThumbnail(const ShownPicture& picture, int size, int descriptor);

}  // namespace platform::qt

// The module's entry points: the functions above under names that dlsym finds.
extern "C" {
int QtrPicturesVersion();
int QtrPicturesWritePng(const platform::qt::ShownPicture* picture, double scale, int descriptor);
int QtrPicturesWriteSvg(const platform::qt::ShownPicture* picture, double scale, int descriptor);
int QtrPicturesWriteThumbnail(const platform::qt::ShownPicture* picture, int size, int descriptor);
}

// The entry points' types, for a loader.
using QtrPicturesVersionFn = int (*)();
using QtrPicturesScaledFn = int (*)(const platform::qt::ShownPicture*, double, int);
using QtrPicturesSizedFn = int (*)(const platform::qt::ShownPicture*, int, int);
