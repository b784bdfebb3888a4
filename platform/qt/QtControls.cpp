// The controls' widgets. Every Qt event handler and signal handler that reaches a model runs
// through platform::Dispatch, so no exception ever crosses Qt's event loop.
#include "platform/qt/QtControls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgRenderer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/qt/QtPaintBox.h"
#include "platform/qt/QtScrollBar.h"

namespace platform::qt {

// --- Conversions -------------------------------------------------------------------------

QString Latin1(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

QColor ToQColor(Color color) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (color & 0xFFFFFFu))); }

QString OneLine(const std::string& bytes) {
  QString line = Latin1(bytes);
  for (QChar& c : line) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0)) c = QChar(QChar::ReplacementCharacter);
  }
  return line;
}

QString EscapedLine(const QString& text) {
  QString line;
  line.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph) {
      line.append(c);
    } else if (u == u'\t') {
      line.append(QStringLiteral("\\t"));
    } else if (u == u'\n') {
      line.append(QStringLiteral("\\n"));
    } else if (u == u'\r') {
      line.append(QStringLiteral("\\r"));
    } else if (u < 0x100) {
      line.append(QStringLiteral("\\x%1").arg(static_cast<uint>(u), 2, 16, QChar(u'0')));
    } else {
      line.append(QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QChar(u'0')));
    }
  }
  return line;
}

namespace {

// The resource file of a picture name with its kind: IconFile("calvora", "svg") is
// ":/icons/calvora.svg".
QString IconFile(const std::string& name, const char* kind) {
  return QStringLiteral(":/icons/") + Latin1(name) + QChar(u'.') + QLatin1String(kind);
}

// A parsed SVG drawn to fill `size` (the SVG's own where empty) at `devicePixelRatio`.
QPixmap SvgPicture(QSvgRenderer& svg, QSize size, qreal devicePixelRatio) {
  if (!svg.isValid()) return {};
  if (size.isEmpty()) size = svg.defaultSize();
  QPixmap picture(size * devicePixelRatio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  svg.render(&painter);  // fills the whole pixmap, stretched as the design stretches the picture
  painter.end();
  picture.setDevicePixelRatio(devicePixelRatio);
  return picture;
}

}  // namespace

QPixmap ResourcePicture(const std::string& name, QSize size, qreal devicePixelRatio) {
  if (name.empty()) return {};
  const QString svgFile = IconFile(name, "svg");
  if (!QFile::exists(svgFile)) return QPixmap(IconFile(name, "png"));
  QSvgRenderer svg(svgFile);
  return SvgPicture(svg, size, devicePixelRatio);
}

namespace {

// A program icon drawn from its SVG at the size asked for, when it is asked for: a platform that
// shows no window icons (the offscreen platform, Wayland shells, which take the desktop entry's)
// never draws it, and an X11 window manager gets each size Qt hands it drawn sharp, none drawn
// ahead for nothing. A mode other than Normal is the style's rendering of the Normal picture.
class ResourceIconEngine final : public QIconEngine {
 public:
  explicit ResourceIconEngine(std::string name) : name_(std::move(name)) {}
  QIconEngine* clone() const override { return new ResourceIconEngine(name_); }
  bool isNull() override { return false; }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return InMode(Picture(size, 1), mode); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    painter->drawPixmap(rect, InMode(Picture(rect.size(), ratio), mode));
  }

 private:
  // The SVG is read once, when the first size is asked for (X asks for four as the window is
  // shown), and drawn at each size from then on.
  QPixmap Picture(QSize size, qreal ratio) {
    if (svg_ == nullptr) svg_ = std::make_unique<QSvgRenderer>(IconFile(name_, "svg"));
    return SvgPicture(*svg_, size, ratio);
  }

  static QPixmap InMode(const QPixmap& picture, QIcon::Mode mode) {
    if (mode == QIcon::Normal || picture.isNull()) return picture;
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, picture, &option);
  }

  std::string name_;
  std::unique_ptr<QSvgRenderer> svg_;
};

}  // namespace

QIcon ResourceIcon(const std::string& name) {
  if (name.empty()) return {};
  if (QFile::exists(IconFile(name, "svg"))) return QIcon(new ResourceIconEngine(name));
  const QPixmap picture = ResourcePicture(name);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

QFont FormFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  // The sans serif faces found in its place run wider than the design's; semi-condensed, the
  // designed captions fit their controls (the radio buttons of a column overlap the next).
  font.setStretch(QFont::SemiCondensed);
  return font;
}

namespace {

// The style's icon, asked of it when the icon is first drawn or measured.
class LateStandardIcon final : public QIconEngine {
 public:
  LateStandardIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
  QIconEngine* clone() const override { return new LateStandardIcon(style_, which_); }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override { return Icon().actualSize(size, mode, state); }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override { return Icon().pixmap(size, mode, state); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return Icon().availableSizes(mode, state); }

 private:
  const QIcon& Icon() {
    if (!icon_) icon_ = style_ != nullptr ? style_->standardIcon(which_) : QIcon();
    return *icon_;
  }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  std::optional<QIcon> icon_;  // asked of the style once, at the first use
};

class LateIconStyle final : public QProxyStyle {
 public:
  explicit LateIconStyle(QStyle* base) : QProxyStyle(base) {}
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton && option == nullptr) return QIcon(new LateStandardIcon(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

void UseLateIconStyle() {
  QStyle* current = QApplication::style();
  QStyle* base = QStyleFactory::create(current->name());
  if (base == nullptr) return;
  // QApplication::setStyle deletes the style it replaces only when the application owns it, and
  // the style Qt made at the start (from -style or the desktop's default) has no owner: given
  // to the application first, it is deleted rather than left behind.
  if (current->parent() == nullptr) current->setParent(qApp);
  auto* late = new LateIconStyle(base);
  late->setParent(qApp);  // the application's, as setStyle would make it
  QApplication::setStyle(late);
}

QString ApplicationStyleName() {
  const auto* late = dynamic_cast<const LateIconStyle*>(QApplication::style());
  return late != nullptr && late->baseStyle() != nullptr ? late->baseStyle()->name() : QApplication::style()->name();
}

void PlaceAtDesign(QWidget* widget, const Control& model) { widget->setGeometry(model.Left, model.Top, model.Width, model.Height); }

namespace {

void SetBackground(QWidget* widget, QPalette::ColorRole role, Color color) {
  QPalette palette = widget->palette();
  palette.setColor(role, ToQColor(color));
  widget->setPalette(palette);
}

}  // namespace

// --- Text ---------------------------------------------------------------------------------

RichEditWidget::RichEditWidget(RichEdit& model, QWidget* parent) : QPlainTextEdit(parent), PeerOf<RichEdit>(model) {
  setObjectName(Latin1(model.Name));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  document()->setDocumentMargin(1);
  setFocusPolicy(model.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Dispatch([this] { OnTextChanged(); }); });
  ModelChanged();
}

QString RichEditWidget::ModelText() const {
  QStringList lines;
  for (const std::string& line : model().Lines()) lines.append(OneLine(line));
  return lines.join(QChar(u'\n'));
}

void RichEditWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  setReadOnly(model().ReadOnly);
  setFrameShape(model().Border ? QFrame::StyledPanel : QFrame::NoFrame);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, ToQColor(model().GetColor()));
  setPalette(palette);
  const QString text = ModelText();
  if (text == toPlainText()) return;  // e.g. the echo of the user's own typing
  mirroring_ = true;
  setPlainText(text);
  mirroring_ = false;
}

bool RichEditWidget::canInsertFromMimeData(const QMimeData* source) const {
  return !source->hasUrls() && QPlainTextEdit::canInsertFromMimeData(source);
}

void RichEditWidget::OnTextChanged() {
  if (mirroring_) return;
  std::vector<std::string> lines;
  for (const QString& line : toPlainText().split(QChar(u'\n'))) lines.push_back(ToLatin1(line));
  model().UserEdit(std::move(lines));
}

StatusBarWidget::StatusBarWidget(StatusBar& model, QWidget* parent) : QLabel(parent), PeerOf<StatusBar>(model) {
  setObjectName(Latin1(model.Name));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setIndent(4);
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  ModelChanged();
}

void StatusBarWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  const QString full = QFile::decodeName(QByteArray::fromStdString(model().SimpleText()));
  // A name may hold any byte but '/' and NUL: its control characters are shown as escapes, so
  // that it stays on the strip's one line.
  setText(fontMetrics().elidedText(EscapedLine(full), Qt::ElideMiddle, std::max(0, width() - 2 * indent())));
  setToolTip(full);
}

LabelWidget::LabelWidget(Label& model, QWidget* parent) : QLabel(parent), PeerOf<Label>(model) {
  setObjectName(Latin1(model.Name));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ModelChanged();
}

void LabelWidget::ModelChanged() {
  setWordWrap(model().WordWrap);
  setText(Latin1(model().Caption()));
  const QSize hint = sizeHint();
  if (model().WordWrap) {
    setGeometry(model().Left, model().Top, model().Width, std::max(model().Height, heightForWidth(model().Width)));
  } else {
    setGeometry(model().Left, model().Top, std::max(model().Width, hint.width()), std::max(model().Height, hint.height()));
  }
}

GroupBoxWidget::GroupBoxWidget(GroupBox& model, QWidget* parent) : QGroupBox(parent), PeerOf<GroupBox>(model) {
  setObjectName(Latin1(model.Name));
  ModelChanged();
}

void GroupBoxWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  setTitle(Latin1(model().Caption()));
}

RadioButtonWidget::RadioButtonWidget(RadioButton& model, QWidget* parent) : QRadioButton(parent), PeerOf<RadioButton>(model) {
  setObjectName(Latin1(model.Name));
  setAutoExclusive(false);
  connect(this, &QAbstractButton::clicked, this, [this] {
    Dispatch([this] {
      this->model().Click();
      ModelChanged();  // clicking the checked button changes nothing, and shows so
    });
  });
  ModelChanged();
}

void RadioButtonWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  setText(Latin1(model().Caption()));
  setChecked(model().Checked());
  // As in a group of radio buttons, only the checked one is a tab stop.
  setFocusPolicy(model().Checked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// The arrow keys move to the neighbouring button of the group and click it.
void RadioButtonWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const int step = (key == Qt::Key_Down || key == Qt::Key_Right) ? 1 : (key == Qt::Key_Up || key == Qt::Key_Left) ? -1 : 0;
  if (step == 0 || event->modifiers() != Qt::NoModifier) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  event->accept();
  Dispatch([&] {
    std::vector<RadioButtonWidget*> group;
    for (QObject* sibling : parentWidget()->children())
      if (auto* radio = dynamic_cast<RadioButtonWidget*>(sibling)) group.push_back(radio);
    const auto self = std::find(group.begin(), group.end(), this);
    if (group.size() < 2 || self == group.end()) return;
    const auto count = static_cast<std::ptrdiff_t>(group.size());
    RadioButtonWidget* next = group[static_cast<std::size_t>(((self - group.begin()) + step + count) % count)];
    next->setFocus(Qt::OtherFocusReason);
    next->click();
  });
}

PanelWidget::PanelWidget(Panel& model, QWidget* parent) : QWidget(parent), PeerOf<Panel>(model) {
  setObjectName(Latin1(model.Name));
  ModelChanged();
}

void PanelWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  setAutoFillBackground(true);
  SetBackground(this, QPalette::Window, model().GetColor());
  update();
}

void PanelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect edge = rect().adjusted(0, 0, -1, -1);
  // A lowered bevel is dark at the top and left and light at the bottom and right; a raised one
  // the other way round. The outer bevel is drawn first, the inner one just inside it.
  for (const Panel::Bevel bevel : {model().BevelOuter, model().BevelInner}) {
    if (bevel == Panel::Bevel::None) continue;
    const QColor topLeft = bevel == Panel::Bevel::Lowered ? palette().color(QPalette::Dark) : palette().color(QPalette::Light);
    const QColor bottomRight = bevel == Panel::Bevel::Lowered ? palette().color(QPalette::Light) : palette().color(QPalette::Dark);
    painter.setPen(topLeft);
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());
    edge.adjust(1, 1, -1, -1);
  }
}

ImageWidget::ImageWidget(Image& model, QWidget* parent) : QLabel(parent), PeerOf<Image>(model) {
  setObjectName(Latin1(model.Name));
  ModelChanged();
}

void ImageWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  setScaledContents(model().Stretch);
  ShowPicture();
}

void ImageWidget::ShowPicture() {
  pictureRatio_ = devicePixelRatioF();
  setPixmap(ResourcePicture(model().Picture, model().Stretch ? size() : QSize(), pictureRatio_));
}

void ImageWidget::paintEvent(QPaintEvent* event) {
  if (pictureRatio_ != devicePixelRatioF()) ShowPicture();
  QLabel::paintEvent(event);
}

ButtonWidget::ButtonWidget(Button& model, QWidget* parent) : QPushButton(parent), PeerOf<Button>(model) {
  setObjectName(Latin1(model.Name));
  connect(this, &QAbstractButton::clicked, this, [this] { Dispatch([this] { OnClicked(); }); });
  ModelChanged();
}

void ButtonWidget::ModelChanged() {
  PlaceAtDesign(this, model());
  setText(Latin1(model().Caption()));
  setDefault(model().Default);
  setAutoDefault(model().Default);
  setFocusPolicy(model().TabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void ButtonWidget::OnClicked() {
  model().Click();
  Control* top = &model();
  while (top->Parent != nullptr) top = top->Parent;
  if (top->Kind != ControlKind::Form) return;
  const int32_t result = static_cast<Form*>(top)->ModalResult;
  if (auto* dialog = qobject_cast<QDialog*>(window()); dialog != nullptr && result != mrNone) dialog->done(result);
}

// --- Building ----------------------------------------------------------------------------

namespace {

QWidget* CreateWidget(Control& c, QWidget* parent) {
  switch (c.Kind) {
    case ControlKind::PaintBox: return new PaintBoxWidget(static_cast<PaintBox&>(c), parent);
    case ControlKind::ScrollBar: return new ScrollBarWidget(static_cast<ScrollBar&>(c), parent);
    case ControlKind::RichEdit: return new RichEditWidget(static_cast<RichEdit&>(c), parent);
    case ControlKind::StatusBar: return new StatusBarWidget(static_cast<StatusBar&>(c), parent);
    case ControlKind::Label: return new LabelWidget(static_cast<Label&>(c), parent);
    case ControlKind::GroupBox: return new GroupBoxWidget(static_cast<GroupBox&>(c), parent);
    case ControlKind::RadioButton: return new RadioButtonWidget(static_cast<RadioButton&>(c), parent);
    case ControlKind::Panel: return new PanelWidget(static_cast<Panel&>(c), parent);
    case ControlKind::Image: return new ImageWidget(static_cast<Image&>(c), parent);
    case ControlKind::Button: return new ButtonWidget(static_cast<Button&>(c), parent);
    case ControlKind::Form: break;
  }
  return nullptr;
}

// A control whose accessible value is text it shows, which Qt's own interfaces do not give: a
// label's text (its name is often the design's, "Time index minutes"), the status bar's whole
// file name, the paint box's state. The name is the design's, else the value.
class ShownTextAccessible final : public QAccessibleWidget {
 public:
  ShownTextAccessible(QWidget* widget, QAccessible::Role role, std::function<QString()> value, bool stateInDescription)
      : QAccessibleWidget(widget, role), value_(std::move(value)), stateInDescription_(stateInDescription) {}

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name: return widget()->accessibleName().isEmpty() ? value_() : widget()->accessibleName();
      case QAccessible::Value: return value_();
      case QAccessible::Description: {
        // Screen readers on X11 announce no value of such a control: the state goes with the
        // description there.
        const QString value = stateInDescription_ ? value_() : QString();
        QString description = widget()->accessibleDescription();
        if (value.isEmpty()) return description;
        return description.isEmpty() ? value : description + QChar(u' ') + value;
      }
      default: return QAccessibleWidget::text(kind);
    }
  }

 private:
  std::function<QString()> value_;
  bool stateInDescription_;
};

// A time per frame button as a screen reader knows a radio button, checked or not, pressed by
// its action. Qt's own interface takes a button that is not auto-exclusive (the model, not the
// widget, keeps one of the group checked) for a check box.
class RadioButtonAccessible final : public QAccessibleWidget {
 public:
  explicit RadioButtonAccessible(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton), button_(button) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !button_->accessibleName().isEmpty()) return QAccessibleWidget::text(kind);
    QString name;  // the caption without its mnemonic marks ("&&" is one '&')
    const QString caption = button_->text();
    for (qsizetype i = 0; i < caption.size(); ++i) {
      if (caption[i] == QChar(u'&') && i + 1 < caption.size()) ++i;
      name.append(caption[i]);
    }
    return name;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button_->isChecked();
    return state;
  }
  QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      button_->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  QRadioButton* button_;
};

QAccessibleInterface* ControlAccessible(const QString&, QObject* object) {
  if (auto* radio = dynamic_cast<RadioButtonWidget*>(object)) return new RadioButtonAccessible(radio);
  if (auto* paintBox = dynamic_cast<PaintBoxWidget*>(object))
    return new ShownTextAccessible(paintBox, QAccessible::Chart, [paintBox] { return paintBox->AccessibleState(); }, true);
  if (auto* status = dynamic_cast<StatusBarWidget*>(object))
    return new ShownTextAccessible(status, QAccessible::StatusBar, [status] { return status->toolTip(); }, false);
  if (auto* label = dynamic_cast<LabelWidget*>(object))
    return new ShownTextAccessible(label, QAccessible::StaticText, [label] { return label->text(); }, false);
  return nullptr;
}

void ShowAccessibleText(QWidget* widget, const Control& model) {
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(&ControlAccessible), true);
  if (!model.AccessibleName.empty()) widget->setAccessibleName(Latin1(model.AccessibleName));
  if (!model.AccessibleDescription.empty()) widget->setAccessibleDescription(Latin1(model.AccessibleDescription));
}

}  // namespace

std::vector<QWidget*> BuildControls(const Control& container, QWidget* parent) {
  // Widgets are created in design order (which decides their stacking); the focus chain follows
  // the design's tab order, through group boxes and panels, design order among equals.
  struct Entry {
    int64_t TabOrder;
    std::vector<QWidget*> Focusable;
  };
  std::vector<Entry> entries;
  for (Control* child : container.Children) {
    QWidget* widget = CreateWidget(*child, parent);
    if (widget == nullptr) continue;
    ShowAccessibleText(widget, *child);
    Entry entry{child->TabOrder < 0 ? INT64_MAX : child->TabOrder, {}};
    if (widget->focusPolicy() != Qt::NoFocus) entry.Focusable.push_back(widget);
    const std::vector<QWidget*> inner = BuildControls(*child, widget);
    entry.Focusable.insert(entry.Focusable.end(), inner.begin(), inner.end());
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.TabOrder < b.TabOrder; });
  std::vector<QWidget*> focusable;
  for (const Entry& entry : entries) focusable.insert(focusable.end(), entry.Focusable.begin(), entry.Focusable.end());
  return focusable;
}

}  // namespace platform::qt
