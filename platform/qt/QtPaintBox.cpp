#include "platform/qt/QtPaintBox.h"

#include <QAccessible>
#include <QList>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <string>

namespace platform::qt {

// --- Painting ------------------------------------------------------------------------------

void PaintFill(QPainter& painter, const PaintBoxPainting& how, const Rect& rect, Color brush) {
  // Computed in 64 bits so that no corner near the ends of the 32-bit range can wrap before the
  // clip.
  const int64_t left = std::max<int64_t>(rect.Left, 0);
  const int64_t top = std::max<int64_t>(rect.Top, 0);
  const int64_t right = std::min<int64_t>(rect.Right, how.Size.width());
  const int64_t bottom = std::min<int64_t>(rect.Bottom, how.Size.height());
  if (right <= left || bottom <= top) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, how.Lines == LineRendering::Smooth);
  painter.fillRect(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)),
                   ToQColor(brush));
  painter.restore();
}

void PaintPolyline(QPainter& painter, const PaintBoxPainting& how, std::span<const Point> points, Color pen) {
  if (points.empty()) return;
  QList<QPoint> qpoints;
  qpoints.reserve(static_cast<qsizetype>(points.size()));
  for (const Point& p : points) qpoints.append(QPoint(p.x, p.y));
  painter.save();
  QPen qpen(ToQColor(pen));
  const qreal ratio = how.DevicePixelRatio;
  if (how.Lines == LineRendering::DevicePixels) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    qpen.setWidth(1);  // one paint-box pixel: ratio device pixels wide
    // An aliased pen wider than one device pixel is laid around the point, a one-pixel pen right
    // of and below it; shifted by half its width (in whole device pixels) the line covers
    // exactly the device pixels of the paint-box pixels it passes, as at ratio 1.
    const qreal shift = std::floor(ratio / 2) / ratio;
    painter.translate(shift, shift);
  } else {
    painter.setRenderHint(QPainter::Antialiasing, true);
    qpen.setWidthF(std::max<qreal>(1, 1 / ratio));
    // A paint-box pixel's centre: the smooth line lies over the pixels the paint box's own
    // aliased line covers.
    painter.translate(0.5, 0.5);
  }
  painter.setPen(qpen);
  painter.drawPolyline(qpoints.constData(), static_cast<int>(qpoints.size()));
  painter.restore();
}

// --- The picture ---------------------------------------------------------------------------

namespace {

QImage BlankPicture(QSize size, Color background, qreal devicePixelRatio) {
  QImage image(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio), QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(ToQColor(background));
  return image;
}

}  // namespace

ImageCanvas::ImageCanvas(QSize size, Color background, qreal devicePixelRatio)
    : size_(size), image_(BlankPicture(size, background, devicePixelRatio)) {}

void ImageCanvas::FillRect(const Rect& rect, Color brush) {
  QPainter painter(&image_);
  PaintFill(painter, Painting(), rect, brush);
}

void ImageCanvas::Polyline(std::span<const Point> points, Color pen) {
  if (points.empty()) return;
  QPainter painter(&image_);
  PaintPolyline(painter, Painting(), points, pen);
}

void ImageCanvas::Resize(QSize size, Color background, qreal devicePixelRatio) {
  if (size == size_ && devicePixelRatio == image_.devicePixelRatio()) return;
  QImage resized = BlankPicture(size, background, devicePixelRatio);
  QPainter painter(&resized);
  painter.drawImage(QPointF(0, 0), image_);  // at its size in paint-box pixels, not smoothed
  painter.end();
  size_ = size;
  image_ = std::move(resized);
}

// --- The widget ----------------------------------------------------------------------------

PaintBoxWidget::PaintBoxWidget(PaintBox& model, QWidget* parent)
    : QWidget(parent), PeerOf<PaintBox>(model), canvas_(QSize(model.Width, model.Height), model.GetColor(), devicePixelRatioF()) {
  setObjectName(Latin1(model.Name));
  setAttribute(Qt::WA_OpaquePaintEvent);
  model.Canvas.Sink = this;
  ModelChanged();
}

PaintBoxWidget::~PaintBoxWidget() {
  if (model().Canvas.Sink == this) model().Canvas.Sink = nullptr;
}

void PaintBoxWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  canvas_.Resize(QSize(model().Width, model().Height), model().GetColor(), devicePixelRatioF());
}

void PaintBoxWidget::FollowDevicePixelRatio() {
  if (devicePixelRatioF() != canvas_.DevicePixelRatio()) canvas_.Resize(canvas_.Size(), model().GetColor(), devicePixelRatioF());
}

void PaintBoxWidget::FillRect(const Rect& rect, Color brush) {
  FollowDevicePixelRatio();
  canvas_.FillRect(rect, brush);
  update();
}

void PaintBoxWidget::Polyline(std::span<const Point> points, Color pen) {
  FollowDevicePixelRatio();
  canvas_.Polyline(points, pen);
  update();
  // A frame was drawn: a screen reader reads the state again.
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

namespace {

// A control's value as part of the picture's state: a group box the caption of its checked
// radio button, a scroll bar its position, a status bar its text, any other its caption.
std::string ShownValue(const Control& control) {
  switch (control.Kind) {
    case ControlKind::GroupBox:
      for (const Control* child : control.Children)
        if (child->Kind == ControlKind::RadioButton && static_cast<const RadioButton*>(child)->Checked()) return child->Caption();
      return {};
    case ControlKind::ScrollBar: return std::to_string(static_cast<const ScrollBar&>(control).Position());
    case ControlKind::StatusBar: return static_cast<const StatusBar&>(control).SimpleText();
    default: return control.Caption();
  }
}

}  // namespace

QString PaintBoxWidget::AccessibleState() const {
  QStringList parts;
  for (const Control* control : model().AccessibleStateFrom) {
    const std::string& name = control->AccessibleName.empty() ? control->Caption() : control->AccessibleName;
    parts.append(Latin1(name) + QStringLiteral(": ") + Latin1(ShownValue(*control)));
  }
  return parts.join(QStringLiteral("; "));
}

void PaintBoxWidget::paintEvent(QPaintEvent*) {
  FollowDevicePixelRatio();
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), canvas_.Image());
}

}  // namespace platform::qt
