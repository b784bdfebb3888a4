// The picture is encoded into memory by Qt and then written to the descriptor here, so that a
// failed write gives the system's own reason (a full disk, the file-size limit) rather than
// what an I/O device made of it. Images and painters of fills and lines need no application
// object, so no display is involved.
#include "platform/qt/QtPictures.h"

#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtMath>
#include <algorithm>
#include <cerrno>

#include "platform/qt/QtPaintBox.h"

namespace platform::qt {
namespace {

void Replay(const ShownPicture& picture, CanvasSink& sink) {
  for (const CanvasOp& op : picture.Ops) {
    if (op.Op == CanvasOp::Kind::Fill) {
      sink.FillRect(op.Rect, op.Color);
    } else {
      sink.Polyline(op.Points, op.Color);
    }
  }
}

// Writes all of `bytes`; 0 or the errno of the write that failed.
int WriteAll(const QByteArray& bytes, int descriptor) {
  const char* next = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(descriptor, next, static_cast<std::size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 && errno != 0 ? errno : EIO;
    next += written;
    left -= written;
  }
  return 0;
}

// The image as PNG written to the descriptor; an image Qt cannot encode is an I/O error.
int WritePngOf(const QImage& image, int descriptor) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return EIO;
  return WriteAll(bytes, descriptor);
}

QSize SizeOf(const ShownPicture& picture) { return {picture.Width, picture.Height}; }

}  // namespace

int WritePicturePng(const ShownPicture& picture, double scale, int descriptor) {
  ImageCanvas canvas(SizeOf(picture), picture.Background, scale);
  Replay(picture, canvas);
  QImage image = canvas.Image();
  const int dotsPerMeter = qRound(96 / 0.0254 * scale);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  return WritePngOf(image, descriptor);
}

int WritePictureSvg(const ShownPicture& picture, double scale, int descriptor) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return EIO;
  {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The paint box's pixels are the drawing's units; at 96 per inch they are CSS pixels.
    generator.setViewBox(QRect(QPoint(0, 0), SizeOf(picture)));
    generator.setSize(QSize(qCeil(picture.Width * scale), qCeil(picture.Height * scale)));
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("A frame of a Quentral recording"));
    generator.setDescription(QStringLiteral("Drawn by qtr frame"));
    QPainter painter;
    if (!painter.begin(&generator)) return EIO;
    PainterCanvas canvas(painter, {SizeOf(picture), scale, LineRendering::Smooth});
    Replay(picture, canvas);
    if (!painter.end()) return EIO;
  }
  return WriteAll(bytes, descriptor);
}

int WritePictureThumbnail(const ShownPicture& picture, int size, int descriptor) {
  // Painted straight at the reduced size, with lines never thinner than one pixel: reducing the
  // paint box's image instead would thin its one-pixel lines to a faint grey.
  const qreal ratio = static_cast<qreal>(size) / std::max({picture.Width, picture.Height, 1});
  QImage image(std::max(1, qRound(picture.Width * ratio)), std::max(1, qRound(picture.Height * ratio)), QImage::Format_RGB32);
  image.fill(ToQColor(picture.Background));
  {
    QPainter painter(&image);
    painter.scale(ratio, ratio);
    PainterCanvas canvas(painter, {SizeOf(picture), ratio, LineRendering::Smooth});
    Replay(picture, canvas);
  }
  return WritePngOf(image, descriptor);
}

}  // namespace platform::qt

extern "C" {

__attribute__((visibility("default"))) int QtrPicturesVersion() { return platform::qt::PicturesVersion; }

__attribute__((visibility("default"))) int QtrPicturesWritePng(const platform::qt::ShownPicture* picture, double scale, int descriptor) {
  return platform::qt::WritePicturePng(*picture, scale, descriptor);
}

__attribute__((visibility("default"))) int QtrPicturesWriteSvg(const platform::qt::ShownPicture* picture, double scale, int descriptor) {
  return platform::qt::WritePictureSvg(*picture, scale, descriptor);
}

__attribute__((visibility("default"))) int QtrPicturesWriteThumbnail(const platform::qt::ShownPicture* picture, int size,
                                                                     int descriptor) {
  return platform::qt::WritePictureThumbnail(*picture, size, descriptor);
}

}  // extern "C"
