// The Qt 6 Widgets realisation of the controls: one widget class per ControlKind, each the
// peer of its model. A widget shows its model (ModelChanged mirrors every property it draws)
// and turns the user's input into the model's user actions; it never decides anything the
// model decides. Everything here runs on the GUI thread. Model texts are single-byte and shown
// as Latin-1.
#pragma once

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace platform::qt {

// --- Conversions -------------------------------------------------------------------------

QString Latin1(const std::string& bytes);
std::string ToLatin1(const QString& text);  // characters outside Latin-1 become '?'
QColor ToQColor(Color color);

// A model line as one visual line: control characters (other than tab) become U+FFFD, so a
// title holding CR, LF or other control bytes still occupies exactly one line.
QString OneLine(const std::string& bytes);

// Text shown on one visual line with every control character visible as an escape: "\t", "\n"
// and "\r" by name, any other below U+0100 as "\xHH" ("\x01", "\x7f", "\x85"), the line and
// paragraph separators as "\u2028" and "\u2029". Everything else, a backslash included, as it is.
QString EscapedLine(const QString& text);

// The picture of a resource name ("calvora"): its SVG ":/icons/calvora.svg" drawn to fill `size`
// (device-independent pixels; an empty size is the SVG's own) at `devicePixelRatio`, so that it
// is sharp at any scale; where there is no such SVG, the PNG ":/icons/calvora.png" as it is. A
// null pixmap when there is neither.
QPixmap ResourcePicture(const std::string& name, QSize size = {}, qreal devicePixelRatio = 1);

// The program icon of a resource name: its SVG, drawn by ResourcePicture at each size asked for
// when it is asked for (a window manager takes the size it shows, a high-density screen twice
// that), or its PNG; null for neither.
QIcon ResourceIcon(const std::string& name);

// The font of the forms' design: an 11-pixel sans serif.
QFont FormFont();

// Wraps the application's widget style so that the menu bar's extension button (shown only when
// the bar is too narrow for its menus) takes its icon from the style when it first draws it,
// not when the bar is made: the style's icon is read through Qt's image format plugins, and
// loading their list was about 2 ms of every start. Everything else is the style's own.
void UseLateIconStyle();

// The name of the application's widget style (QStyleFactory's key), under that wrapper.
QString ApplicationStyleName();

// Puts a widget at its model's design rectangle.
void PlaceAtDesign(QWidget* widget, const Control& model);

// --- Peers -------------------------------------------------------------------------------

// Attaches a widget to its model for the widget's lifetime.
template <class Model>
class PeerOf : public ControlPeer {
 public:
  Model& model() const { return model_; }

 protected:
  explicit PeerOf(Model& model) : model_(model) { model_.Peer = this; }
  ~PeerOf() override {
    if (model_.Peer == this) model_.Peer = nullptr;
  }

 private:
  Model& model_;
};

// The paint box's widget, PaintBoxWidget, and its picture, ImageCanvas, are in
// platform/qt/QtPaintBox.h.

// The scroll bar's widget, ScrollBarWidget, is in platform/qt/QtScrollBar.h.

// --- Text ---------------------------------------------------------------------------------

// Each model line on one visual line, no wrapping. Not read-only: what the user types becomes
// the model's lines.
class RichEditWidget final : public QPlainTextEdit, public PeerOf<RichEdit> {
 public:
  RichEditWidget(RichEdit& model, QWidget* parent);
  void ModelChanged() override;

 protected:
  // Dropped files are not text to insert: their drop goes on to the window, which opens them.
  bool canInsertFromMimeData(const QMimeData* source) const override;

 private:
  QString ModelText() const;
  void OnTextChanged();
  bool mirroring_ = false;
};

// The status bar's strip at its design rectangle, showing the simple text (a file name, in the
// local file name encoding) on one line, its control characters as escapes (EscapedLine), elided
// in the middle when it does not fit. The tool tip holds the name as it is.
class StatusBarWidget final : public QLabel, public PeerOf<StatusBar> {
 public:
  StatusBarWidget(StatusBar& model, QWidget* parent);
  void ModelChanged() override;
};

// A label sizes itself to its text, as the designed labels do; a word-wrapped one keeps its
// width and grows downwards.
class LabelWidget final : public QLabel, public PeerOf<Label> {
 public:
  LabelWidget(Label& model, QWidget* parent);
  void ModelChanged() override;
};

class GroupBoxWidget final : public QGroupBox, public PeerOf<GroupBox> {
 public:
  GroupBoxWidget(GroupBox& model, QWidget* parent);
  void ModelChanged() override;
};

// A click is the model's Click(): the model's group rule decides which button is checked, and
// the widget never checks or unchecks itself.
class RadioButtonWidget final : public QRadioButton, public PeerOf<RadioButton> {
 public:
  RadioButtonWidget(RadioButton& model, QWidget* parent);
  void ModelChanged() override;

 protected:
  void nextCheckState() override {}
  void keyPressEvent(QKeyEvent* event) override;
};

// A panel with its outer and inner bevels.
class PanelWidget final : public QWidget, public PeerOf<Panel> {
 public:
  PanelWidget(Panel& model, QWidget* parent);
  void ModelChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The picture is drawn for the device pixel ratio of the screen the window is on, again when
// that changes.
class ImageWidget final : public QLabel, public PeerOf<Image> {
 public:
  ImageWidget(Image& model, QWidget* parent);
  void ModelChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowPicture();
  qreal pictureRatio_ = 0;  // the device pixel ratio the picture was drawn for
};

// A click is the model's Click(); a modal result it gives closes the dialog showing the form.
class ButtonWidget final : public QPushButton, public PeerOf<Button> {
 public:
  ButtonWidget(Button& model, QWidget* parent);
  void ModelChanged() override;

 private:
  void OnClicked();
};

// --- Building ----------------------------------------------------------------------------

// Creates the widgets of `container`'s children (and theirs) inside `parent`, at their design
// positions, each with its accessible name and description, and returns the focusable ones in
// tab order. A screen reader reads a label's text, the status bar's whole file name and the
// paint box's state (PaintBoxWidget::AccessibleState) as their accessible values.
std::vector<QWidget*> BuildControls(const Control& container, QWidget* parent);

}  // namespace platform::qt
