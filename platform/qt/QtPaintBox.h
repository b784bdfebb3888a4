// The paint box in Qt: how its canvas operations are painted (on any QPainter, so that the
// window's picture, a PNG, an SVG and a thumbnail of a frame all come from one drawing code),
// the picture it keeps in an image, and its widget.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <span>

#include "platform/Controls.h"
#include "platform/qt/QtControls.h"

class QPainter;

namespace platform::qt {

// --- Painting ------------------------------------------------------------------------------

// How a polyline's pen of one paint-box pixel is laid on the device's pixels.
enum class LineRendering {
  // Aliased: the line covers exactly the device pixels of the paint-box pixels it passes, at
  // any whole device pixel ratio as at ratio 1. The paint box's own picture.
  DevicePixels,
  // Antialiased, through the centres of the paint-box pixels, and never thinner than one
  // device pixel: where the picture is not the paint box's pixels (a vector picture, a picture
  // reduced to a thumbnail), the line lies where the paint box draws it and stays visible.
  Smooth,
};

// The painter's coordinates are paint-box pixels, `devicePixelRatio` device pixels each.
struct PaintBoxPainting {
  QSize Size;  // the paint box, in paint-box pixels
  qreal DevicePixelRatio = 1;
  LineRendering Lines = LineRendering::DevicePixels;
};

// A fill with the brush; the rectangle excludes its right and bottom edges and is clipped to
// the paint box.
void PaintFill(QPainter& painter, const PaintBoxPainting& how, const Rect& rect, Color brush);
// A polyline through the points as given, with a pen one paint-box pixel wide; points far
// outside the paint box are clipped by the painter.
void PaintPolyline(QPainter& painter, const PaintBoxPainting& how, std::span<const Point> points, Color pen);

// A canvas painted straight onto a painter that the caller keeps open (an SVG generator's, a
// thumbnail's).
class PainterCanvas : public CanvasSink {
 public:
  PainterCanvas(QPainter& painter, const PaintBoxPainting& how) : painter_(painter), how_(how) {}
  void FillRect(const Rect& rect, Color brush) override { PaintFill(painter_, how_, rect, brush); }
  void Polyline(std::span<const Point> points, Color pen) override { PaintPolyline(painter_, how_, points, pen); }

 private:
  QPainter& painter_;
  PaintBoxPainting how_;
};

// --- The picture ---------------------------------------------------------------------------

// A paint box's picture: canvas operations painted onto an RGB32 image, aliased, with a pen one
// paint-box pixel wide. Coordinates are paint-box pixels; the image holds them at the screen's
// device pixel ratio (size × ratio device pixels), so the picture stays sharp on a high-density
// screen. Fills are clipped to the paint box; points far outside it are clipped by the painter.
class ImageCanvas : public CanvasSink {
 public:
  ImageCanvas(QSize size, Color background, qreal devicePixelRatio = 1);
  void FillRect(const Rect& rect, Color brush) override;
  void Polyline(std::span<const Point> points, Color pen) override;
  // The picture in device pixels, carrying its device pixel ratio.
  const QImage& Image() const { return image_; }
  QSize Size() const { return size_; }
  qreal DevicePixelRatio() const { return image_.devicePixelRatio(); }
  // A new size or ratio keeps the picture's top-left part (enlarged or reduced pixel by pixel
  // to the new ratio) and fills the rest with the background.
  void Resize(QSize size, Color background, qreal devicePixelRatio);

 private:
  PaintBoxPainting Painting() const { return {size_, image_.devicePixelRatio(), LineRendering::DevicePixels}; }
  QSize size_;  // in paint-box pixels
  QImage image_;
};

// --- The widget ----------------------------------------------------------------------------

// The paint box keeps its picture in an image: what a command draws stays on screen through
// any repaint, and the picture changes only when a command clears or draws.
class PaintBoxWidget final : public QWidget, public PeerOf<PaintBox>, public CanvasSink {
 public:
  PaintBoxWidget(PaintBox& model, QWidget* parent);
  ~PaintBoxWidget() override;
  void ModelChanged() override;
  void FillRect(const Rect& rect, Color brush) override;
  void Polyline(std::span<const Point> points, Color pen) override;
  const QImage& Image() const { return canvas_.Image(); }
  // The state of the picture as a screen reader announces it: for each control of the model's
  // AccessibleStateFrom its name and value ("Time index minutes: 0; ...; Time per Frame: 2
  // Seconds"); empty when the design names none.
  QString AccessibleState() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The picture follows the widget's device pixel ratio (e.g. after a move to another screen).
  void FollowDevicePixelRatio();
  ImageCanvas canvas_;
};

}  // namespace platform::qt
