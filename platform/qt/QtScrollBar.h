// The scroll bar's widget: a QScrollBar that turns arrow, trough, thumb and key input into the
// scroll bar model's actions and scroll codes, with a style that never jumps the thumb to the
// mouse and the end of a held key's action settled against X's auto-repeat.
#pragma once

#include <QScrollBar>
#include <QTimer>
#include <optional>

#include "platform/Controls.h"
#include "platform/qt/QtControls.h"

namespace platform::qt {

// A horizontal QScrollBar whose user input becomes the model's actions in the control's order:
// an arrow or trough press Scroll(LineUp/LineDown/PageUp/PageDown), repeated while held, then
// EndScroll() on release; each move of the dragged thumb Track(pos), its release Release(pos);
// keys while focused Scroll(code) per press (also auto-repeated) and EndScroll() on release.
// The widget never moves its thumb for an arrow or the trough by itself: after every action
// it shows the model's position again, except while the thumb is dragged, when the thumb
// follows the mouse. valueChanged is never used: Qt emits it for reasons of its own.
class ScrollBarWidget final : public QScrollBar, public PeerOf<ScrollBar> {
 public:
  ScrollBarWidget(ScrollBar& model, QWidget* parent);
  void ModelChanged() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Mirror();
  void OnAction(int action);
  void OnSliderMoved(int position);
  void OnSliderReleased();
  void EndKeyAction();

  bool buttonHeld_ = false;       // an arrow or the trough is pressed with the mouse
  std::optional<int> heldKey_;    // the key whose action is under way
  QTimer keyEnd_;                 // the end of a key's action, debounced
};

}  // namespace platform::qt
