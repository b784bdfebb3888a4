// The scroll bar's widget. Every Qt event handler and signal handler that reaches the model
// runs through platform::Dispatch, so no exception ever crosses Qt's event loop.
#include "platform/qt/QtScrollBar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionFocusRect>
#include <QStyleFactory>
#include <QWheelEvent>
#include <algorithm>

namespace platform::qt {

namespace {

// The scroll bar being reproduced has neither a context menu nor a click that jumps the thumb
// to the mouse: the trough always pages, whatever the style or modifier keys say.
class ScrollBarStyle : public QProxyStyle {
 public:
  explicit ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override {
    switch (hint) {
      case SH_ScrollBar_LeftClickAbsolutePosition:
      case SH_ScrollBar_MiddleClickAbsolutePosition:
      case SH_ScrollBar_ContextMenu:
        return 0;
      default:
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
  }

  // The keyboard focus shows as the style's focus frame just inside the thumb (or the trough,
  // where there is no thumb), as the radio buttons show theirs around their captions: drawn
  // over the scroll bar's own parts, so that no part moves or changes size.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar || !(option->state & State_HasFocus)) return;
    QRect around = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    if (around.width() < 8 || around.height() < 8) around = subControlRect(CC_ScrollBar, option, SC_ScrollBarGroove, widget);
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(*option);
    focus.rect = around.adjusted(FocusInset, FocusInset, -FocusInset, -FocusInset);
    focus.backgroundColor = option->palette.color(QPalette::Button);
    drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
  }

 private:
  static constexpr int FocusInset = 2;
};

// One style shared by every scroll bar, made from the application's style and owned by the
// application object.
QStyle* SharedScrollBarStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new ScrollBarStyle(QStyleFactory::create(ApplicationStyleName()));
    style->setParent(qApp);
  }
  return style.data();
}

// How long a key release waits for the press that would show it to be part of a held key's
// auto-repeat: under X such a release/press pair sometimes arrives without the auto-repeat flag.
constexpr int KeyReleaseSettleMs = 25;

std::optional<ScrollCode> KeyScrollCode(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return ScrollCode::LineUp;
    case Qt::Key_Right:
    case Qt::Key_Down: return ScrollCode::LineDown;
    case Qt::Key_PageUp: return ScrollCode::PageUp;
    case Qt::Key_PageDown: return ScrollCode::PageDown;
    case Qt::Key_Home: return ScrollCode::Top;
    case Qt::Key_End: return ScrollCode::Bottom;
    default: return std::nullopt;
  }
}

}  // namespace

ScrollBarWidget::ScrollBarWidget(ScrollBar& model, QWidget* parent) : QScrollBar(Qt::Horizontal, parent), PeerOf<ScrollBar>(model) {
  setObjectName(Latin1(model.Name));
  setStyle(SharedScrollBarStyle());
  setFocusPolicy(model.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
  keyEnd_.setSingleShot(true);
  keyEnd_.setInterval(KeyReleaseSettleMs);
  connect(&keyEnd_, &QTimer::timeout, this, [this] { Dispatch([this] { EndKeyAction(); }); });
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Dispatch([&] { OnAction(action); }); });
  connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) { Dispatch([&] { OnSliderMoved(position); }); });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { Dispatch([this] { OnSliderReleased(); }); });
  ModelChanged();
}

void ScrollBarWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  Mirror();
}

// The model's range, increments and position, written without signals. While the thumb is
// dragged it stays under the mouse; the release shows the model's position again.
void ScrollBarWidget::Mirror() {
  if (isSliderDown()) return;
  const QSignalBlocker blocker(this);
  setRange(model().Min(), model().Max());
  setSingleStep(std::max(0, model().SmallChange));
  setPageStep(std::max(0, model().LargeChange));
  setValue(model().Position());
}

// An arrow or trough press, and each repeat while it is held. Qt has already moved its own
// slider position by its step; showing the model's position afterwards undoes that.
void ScrollBarWidget::OnAction(int action) {
  ScrollCode code;
  switch (action) {
    case SliderSingleStepSub: code = ScrollCode::LineUp; break;
    case SliderSingleStepAdd: code = ScrollCode::LineDown; break;
    case SliderPageStepSub: code = ScrollCode::PageUp; break;
    case SliderPageStepAdd: code = ScrollCode::PageDown; break;
    default: return;  // thumb moves are handled as sliderMoved
  }
  buttonHeld_ = true;
  model().Scroll(code);
  Mirror();
}

void ScrollBarWidget::OnSliderMoved(int position) { model().Track(position); }

void ScrollBarWidget::OnSliderReleased() {
  model().Release(sliderPosition());
  Mirror();
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;  // no middle-click jump, no other button
  Dispatch([&] {
    EndKeyAction();
    Mirror();  // the current increments before Qt acts on the press
    QScrollBar::mousePressEvent(event);
  });
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  Dispatch([&] {
    QScrollBar::mouseReleaseEvent(event);  // ends the repeat; a dragged thumb's release
    if (buttonHeld_) {
      buttonHeld_ = false;
      model().EndScroll();
      Mirror();
    }
  });
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
  const std::optional<ScrollCode> code = KeyScrollCode(event->key());
  if (!code || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    event->ignore();
    return;
  }
  event->accept();
  Dispatch([&] {
    if (keyEnd_.isActive()) {
      keyEnd_.stop();
      // The same key pressed again at once is its auto-repeat: the action goes on.
      if (heldKey_ != event->key()) EndKeyAction();
    }
    heldKey_ = event->key();
    model().Scroll(*code);
    Mirror();
  });
}

void ScrollBarWidget::keyReleaseEvent(QKeyEvent* event) {
  if (!KeyScrollCode(event->key())) {
    event->ignore();
    return;
  }
  event->accept();
  if (event->isAutoRepeat() || heldKey_ != event->key()) return;
  keyEnd_.start();
}

void ScrollBarWidget::EndKeyAction() {
  keyEnd_.stop();
  if (!heldKey_) return;
  heldKey_.reset();
  model().EndScroll();
  Mirror();
}

// A key held while the focus leaves never reports its release here: its action ends now.
void ScrollBarWidget::focusOutEvent(QFocusEvent* event) {
  Dispatch([this] { EndKeyAction(); });
  QScrollBar::focusOutEvent(event);
}

void ScrollBarWidget::wheelEvent(QWheelEvent* event) { event->ignore(); }

void ScrollBarWidget::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace platform::qt
