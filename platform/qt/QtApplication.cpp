// The application's realisation: windows built from the form models, modal display, file
// dialogs, the exception report and the event loop.
#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "platform/qt/QtControls.h"

namespace platform::qt {

QStringList NameFilters(const std::string& filter) {
  const QStringList parts = Latin1(filter).split(QChar(u'|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QChar(u';'), Qt::SkipEmptyParts)) {
      const QString trimmed = pattern.trimmed();
      if (!trimmed.isEmpty()) patterns.append(trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
    }
    if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
    filters.append(parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QChar(u' ')) + QChar(u')'));
  }
  return filters;
}

namespace {

QIcon ProgramIcon(const std::string& name) { return ResourceIcon(name); }

// The form's own properties on its window: caption, colour, font.
class FormPeer final : public PeerOf<Form> {
 public:
  FormPeer(Form& form, QWidget* window, QWidget* client) : PeerOf<Form>(form), window_(window), client_(client) { ModelChanged(); }
  void ModelChanged() override {
    window_->setWindowTitle(Latin1(model().Caption()));
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(model().GetColor()));
    palette.setColor(QPalette::Button, ToQColor(model().GetColor()));
    client_->setPalette(palette);
    client_->setAutoFillBackground(true);
  }

 private:
  QWidget* window_;
  QWidget* client_;
};

// The client area of a form's window: exactly the form's client size.
class ClientArea final : public QWidget {
 public:
  ClientArea(QSize size, QWidget* parent) : QWidget(parent), size_(size) { setFixedSize(size); }
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

// A window of a fixed size (its client area's, and what the window adds above it, such as a
// menu bar) kept within the available area of its screen: what the screen's panels leave.
// Where the whole window fits there, its content is the client area itself, exactly as
// designed. Where it does not, the client area scrolls inside a scroll area, still drawn 1:1 at
// the screen's resolution, and the window takes the size that fits. Either way the window's
// size is fixed. The fit is made before the window is shown and again when its screen, that
// screen's available area, or the frame the window manager puts around it changes; each time
// the window is also moved inside the area where it lies partly outside it.
template <class Window>
class ScreenFitted : public Window {
 public:
  using Window::Window;

  void setVisible(bool visible) override {
    if (visible && !this->isVisible()) FitToScreen(true);
    Window::setVisible(visible);
  }

  // `place`: also move the window inside the area.
  void FitToScreen(bool place) {
    if (client_ == nullptr) return;
    if (!this->testAttribute(Qt::WA_WState_Created)) this->create();  // the frame is known from here on, where the platform knows it
    Watch();
    QScreen* screen = TargetScreen();
    if (screen == nullptr) return;
    this->layout()->activate();  // the window's size as its content gives it, before it is shown
    const QRect area = screen->availableGeometry();
    frame_ = FrameMargins();
    const QSize room(area.width() - frame_.left() - frame_.right(), area.height() - frame_.top() - frame_.bottom());
    const QSize client = client_->size();
    const QSize whole(client.width(), ChromeHeight(client.width()) + client.height());
    // Moving the client area in or out of the scroll area takes the focus from it: it is given
    // back to the control that had it.
    QWidget* focused = QApplication::focusWidget();
    const QPointer<QWidget> keep = client_->isAncestorOf(focused) ? focused : nullptr;
    if (whole.width() <= room.width() && whole.height() <= room.height()) {
      ShowWhole();
    } else {
      ShowScrolling(FittedSize(room, client));
    }
    if (keep != nullptr && QApplication::focusWidget() != keep) keep->setFocus(Qt::OtherFocusReason);
    this->layout()->activate();  // the content at its place in the window at once
    if (place) PlaceInside(area);
  }

 protected:
  // The client area, of a fixed size, already the window's content.
  void SetClient(QWidget* client) { client_ = client; }
  // Puts `content` where the window's content goes; the window keeps it.
  virtual void SetContent(QWidget* content) = 0;
  // Takes the window's content out, unparented but not deleted.
  virtual QWidget* TakeContent() = 0;
  // What the window adds above its content at a width (its menu bar).
  virtual int ChromeHeight(int) const { return 0; }
  // The screen whose area the window is kept in.
  virtual QScreen* TargetScreen() const { return this->screen(); }

  void moveEvent(QMoveEvent* event) override {
    Window::moveEvent(event);
    FrameMayHaveChanged();
  }
  void resizeEvent(QResizeEvent* event) override {
    Window::resizeEvent(event);
    FrameMayHaveChanged();
  }
  void changeEvent(QEvent* event) override {
    Window::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) FrameMayHaveChanged();
  }
  // A window manager frames a window as it maps it, often without moving the window itself: the
  // frame is looked at again when the window is first exposed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watching_ && event->type() == QEvent::Expose) FrameMayHaveChanged();
    return Window::eventFilter(watched, event);
  }

 private:
  // The frame as the window system has it now (the widget's own record of it is updated only
  // when the window moves or is resized).
  QMargins FrameMargins() const {
    const QWindow* handle = this->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
  }

  // The fit is made again with a frame that changed.
  void FrameMayHaveChanged() {
    if (this->isVisible() && FrameMargins() != frame_) Refit();
  }

  // Made again once the current event is over (never inside the window system's own move).
  void Refit() { refit_.start(0); }

  void Watch() {
    if (watching_ != nullptr || this->windowHandle() == nullptr) return;
    refit_.setSingleShot(true);
    QObject::connect(&refit_, &QTimer::timeout, this, [this] {
      if (this->isVisible()) FitToScreen(true);
    });
    watching_ = this->windowHandle();
    watching_->installEventFilter(this);
    QObject::connect(watching_, &QWindow::screenChanged, this, [this](QScreen* screen) {
      WatchArea(screen);
      Refit();
    });
    WatchArea(watching_->screen());
  }

  void WatchArea(QScreen* screen) {
    QObject::disconnect(areaChanged_);
    if (screen != nullptr) areaChanged_ = QObject::connect(screen, &QScreen::availableGeometryChanged, this, [this] { Refit(); });
  }

  // The window's size (without its frame) within `room`: as much of the client area as fits,
  // with the scroll area's scroll bars where they are needed.
  QSize FittedSize(QSize room, QSize client) const {
    const int bar = this->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
                    (this->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)
                         ? this->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this)
                         : 0);
    const int least = 4 * bar;  // room for the scroll bars' arrows, whatever the screen says
    bool across = false;        // a horizontal scroll bar is needed
    bool down = false;          // a vertical one
    QSize size;
    for (int pass = 0; pass < 3; ++pass) {
      const int width = std::max(least, std::min(room.width(), client.width() + (down ? bar : 0)));
      const int chrome = ChromeHeight(width);
      const int height = std::max(least + chrome, std::min(room.height(), chrome + client.height() + (across ? bar : 0)));
      size = QSize(width, height);
      across = width - (down ? bar : 0) < client.width();
      down = height - chrome - (across ? bar : 0) < client.height();
    }
    return size;
  }

  void ShowWhole() {
    if (scroller_ == nullptr) return;
    QWidget* scroller = TakeContent();
    scroller_->takeWidget();  // the client area, unparented
    delete scroller;
    scroller_ = nullptr;
    this->setMinimumSize(0, 0);
    this->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    client_->setAutoFillBackground(clientFills_);
    SetContent(client_);
    client_->show();
    this->layout()->setSizeConstraint(QLayout::SetFixedSize);
  }

  void ShowScrolling(QSize size) {
    if (scroller_ == nullptr) {
      clientFills_ = client_->autoFillBackground();
      TakeContent();  // the client area
      scroller_ = new QScrollArea;
      scroller_->setObjectName(QStringLiteral("ClientScroller"));
      scroller_->setFrameShape(QFrame::NoFrame);
      scroller_->setFocusPolicy(Qt::NoFocus);  // not a stop of the tab order: the controls are
      scroller_->setWidget(client_);           // the client area keeps its size
      SetContent(scroller_);
      scroller_->show();
      this->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    }
    this->setFixedSize(size);
  }

  void PlaceInside(const QRect& area) {
    const QRect inner = this->geometry();
    const QRect frame = inner.marginsAdded(frame_);
    if (area.contains(frame)) return;
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    this->setGeometry(QRect(QPoint(x + frame_.left(), y + frame_.top()), inner.size()));
  }

  QWidget* client_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  bool clientFills_ = false;
  QMargins frame_;
  QTimer refit_;
  QWindow* watching_ = nullptr;
  QMetaObject::Connection areaChanged_;
};

// Closing the main window ends the program, as File > Exit does. A local file dropped anywhere
// on it is opened with `openNamedFile` (the program's File > Open with the name chosen).
// The window's size never changes (it is fixed, see ScreenFitted), so it offers no maximize
// button.
class MainWindow final : public ScreenFitted<QMainWindow> {
 public:
  MainWindow(Form& form, const std::function<void(const std::string&)>& openNamedFile)
      : client_(new ClientArea(QSize(form.ClientWidth, form.ClientHeight), this)), peer_(form, this, client_), openNamedFile_(openNamedFile) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setObjectName(Latin1(form.Name));
    setAcceptDrops(true);
    openDropped_.setSingleShot(true);
    QObject::connect(&openDropped_, &QTimer::timeout, this, [this] {
      Dispatch([open = openNamedFile_, name = std::exchange(droppedFile_, {})] { open(name); });
    });
    setCentralWidget(client_);
    client_->setFont(FormFont());
    setWindowIcon(ProgramIcon(form.Icon));
    if (form.Menu != nullptr) BuildMenu(*form.Menu);
    Chain(BuildControls(form, client_));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetClient(client_);
    move(form.Left, form.Top);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    Dispatch([] { Application().Terminate(); });
  }

  void SetContent(QWidget* content) override { setCentralWidget(content); }
  QWidget* TakeContent() override { return takeCentralWidget(); }
  // The menu bar, as the window's layout gives it that width (it may wrap on a narrow window).
  int ChromeHeight(int width) const override {
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (bar == nullptr || bar->isNativeMenuBar()) return 0;
    const int height = bar->heightForWidth(std::max(width, bar->minimumWidth()));
    return height >= 0 ? height : bar->sizeHint().height();
  }

  void dragEnterEvent(QDragEnterEvent* event) override { TakeDrag(*event); }
  void dragMoveEvent(QDragMoveEvent* event) override { TakeDrag(*event); }

  void dropEvent(QDropEvent* event) override {
    const std::optional<std::string> file = TakeDrag(*event);
    if (!file) return;
    // Opened once the drop is over: the drag's source is not kept waiting on the open, nor on
    // a message box the open may show.
    droppedFile_ = *file;
    openDropped_.start(0);
  }

 private:
  void BuildMenu(const MainMenu& menu) {
    for (MenuItem* item : menu.Items) AddItem(*item, nullptr);
  }

  // A menu item with sub-items is a menu; "-" a separator; any other an action whose trigger
  // is the item's Click().
  void AddItem(MenuItem& item, QMenu* into) {
    if (!item.Items.empty()) {
      QMenu* sub = into == nullptr ? menuBar()->addMenu(Latin1(item.Caption)) : into->addMenu(Latin1(item.Caption));
      sub->setObjectName(Latin1(item.Name));
      for (MenuItem* child : item.Items) AddItem(*child, sub);
      return;
    }
    if (into != nullptr && item.IsSeparator()) {
      into->addSeparator()->setObjectName(Latin1(item.Name));
      return;
    }
    QAction* action = into == nullptr ? menuBar()->addAction(Latin1(item.Caption)) : into->addAction(Latin1(item.Caption));
    action->setObjectName(Latin1(item.Name));
    if (item.ShortCut.Key != 0) {
      const int key = Qt::Key_A + (item.ShortCut.Key - 'A');
      action->setShortcut(QKeySequence(item.ShortCut.Ctrl ? QKeyCombination(Qt::ControlModifier, Qt::Key(key)) : QKeyCombination(Qt::Key(key))));
    }
    MenuItem* model = &item;
    QObject::connect(action, &QAction::triggered, action, [model] { Dispatch([model] { model->Click(); }); });
  }

  static void Chain(const std::vector<QWidget*>& focusable) {
    for (std::size_t i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
  }

  // Accepts a drag or drop of a local file as a copy (the source never takes it for a move of
  // the recording) and gives the file; refuses anything else.
  std::optional<std::string> TakeDrag(QDropEvent& event) const {
    std::optional<std::string> file = openNamedFile_ ? DroppedFile(*event.mimeData()) : std::nullopt;
    const Qt::DropActions offered = event.possibleActions();
    const Qt::DropAction action = (offered & Qt::CopyAction) ? Qt::CopyAction : (offered & Qt::LinkAction) ? Qt::LinkAction : Qt::IgnoreAction;
    if (!file || action == Qt::IgnoreAction) {
      event.ignore();
      return std::nullopt;
    }
    event.setDropAction(action);
    event.accept();
    return file;
  }

  ClientArea* client_;
  FormPeer peer_;
  const std::function<void(const std::string&)>& openNamedFile_;  // the peer's, set before or after the window is built
  std::string droppedFile_;  // opened when openDropped_ fires
  QTimer openDropped_;
};

// Any form other than the main one: a fixed-size dialog whose client area is the form's.
// Any form other than the main one: a fixed-size dialog whose client area is the form's. The
// client area shows the dialog's own background, and is kept within the main window's screen.
class FormDialog final : public ScreenFitted<QDialog> {
 public:
  FormDialog(Form& form, QWidget* parent)
      : ScreenFitted<QDialog>(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                          Qt::MSWindowsFixedSizeDialogHint),
        peer_(form, this, this),
        client_(new ClientArea(QSize(form.ClientWidth, form.ClientHeight), this)),
        content_(new QVBoxLayout(this)) {
    setObjectName(Latin1(form.Name));
    setFont(FormFont());
    setWindowIcon(ProgramIcon(form.Icon));
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    content_->addWidget(client_);
    content_->setSizeConstraint(QLayout::SetFixedSize);
    const std::vector<QWidget*> focusable = BuildControls(form, client_);
    for (std::size_t i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
    SetClient(client_);
  }

 private:
  void SetContent(QWidget* content) override { content_->addWidget(content); }
  QWidget* TakeContent() override {
    QLayoutItem* item = content_->takeAt(0);
    QWidget* content = item != nullptr ? item->widget() : nullptr;
    delete item;
    if (content != nullptr) content->setParent(nullptr);
    return content;
  }
  QScreen* TargetScreen() const override { return parentWidget() != nullptr ? parentWidget()->screen() : screen(); }

  FormPeer peer_;
  ClientArea* client_;
  QVBoxLayout* content_;
};

QString ApplicationTitle() {
  const std::string& title = Application().Title;
  return title.empty() ? QCoreApplication::applicationName() : Latin1(title);
}

}  // namespace

// Ends the event loop, status 0, at the first paint once armed: the loop ends when the event
// being handled (the painting of the window and its flush to the screen) is done.
class QuitAfterPaint final : public QObject {
 public:
  void Arm() { armed_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed_ && event->type() == QEvent::Paint) {
      armed_ = false;
      QCoreApplication::exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool armed_ = false;
};

QtApplicationPeer::QtApplicationPeer() {
  // The program ends when the main form closes or File > Exit terminates it, not when Qt sees
  // its last visible window go.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  started_.setSingleShot(true);
  QObject::connect(&started_, &QTimer::timeout, [this] {
    // Armed before the start's work: whatever is painted from here on shows it done.
    if (quitWhenShown_) quitWhenShown_->Arm();
    if (whenStarted_) Dispatch(std::exchange(whenStarted_, nullptr));
  });
}

QtApplicationPeer::~QtApplicationPeer() {
  DestroyWindows();
  if (&Application().Peer() == this) Application().SetPeer(nullptr);
}

void QtApplicationPeer::DestroyWindows() {
  // Dialogs first: they are children of the main window.
  Form* main = Application().MainForm();
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->first != main) {
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  windows_.clear();
}

QWidget* QtApplicationPeer::WindowOf(Form& form) {
  const auto found = windows_.find(&form);
  if (found != windows_.end()) return found->second.get();
  return Build(form);
}

QWidget* QtApplicationPeer::Build(Form& form) {
  std::unique_ptr<QWidget> window;
  if (&form == Application().MainForm()) {
    window = std::make_unique<MainWindow>(form, openNamedFile_);
  } else {
    Form* main = Application().MainForm();
    QWidget* parent = main != nullptr ? WindowOf(*main) : nullptr;
    window = std::make_unique<FormDialog>(form, parent);
  }
  QWidget* built = window.get();
  windows_[&form] = std::move(window);
  // The window is owned by windows_ from here on.
  // cppcheck-suppress returnDanglingLifetime
  return built;
}

void QtApplicationPeer::FormCreated(Form& form) {
  if (&form == Application().MainForm()) WindowOf(form);
}

void QtApplicationPeer::RunWhenStarted(std::function<void()> work) { whenStarted_ = std::move(work); }

void QtApplicationPeer::SetOpenNamedFile(std::function<void(const std::string&)> open) { openNamedFile_ = std::move(open); }

std::optional<std::string> DroppedFile(const QMimeData& data) {
  if (!data.hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data.urls();
  if (urls.isEmpty()) return std::nullopt;
  QUrl first = urls.front();
  // A file URL naming another host is no local file, whatever its path.
  if (!first.isLocalFile() || !(first.host().isEmpty() || first.host() == QStringLiteral("localhost"))) return std::nullopt;
  first.setHost(QString());
  const QString path = first.toLocalFile();
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

void QtApplicationPeer::Run(Form& mainForm) {
  if (!Application().Title.empty()) QCoreApplication::setApplicationName(Latin1(Application().Title));
  QWidget* window = WindowOf(mainForm);
  // For measuring the start (the benchmarks' start-up rows): with QTR_QUIT_WHEN_SHOWN in the
  // environment the program ends, status 0, as soon as the window has been painted after the
  // start's work (the file named on the command line opened and its first frame drawn). The
  // filter sees every event of the application, so it exists only then.
  if (qEnvironmentVariableIsSet("QTR_QUIT_WHEN_SHOWN")) {
    quitWhenShown_ = std::make_unique<QuitAfterPaint>();
    QCoreApplication::instance()->installEventFilter(quitWhenShown_.get());
  }
  window->show();
  if (whenStarted_ || quitWhenShown_) started_.start(0);
  QApplication::exec();
}

void QtApplicationPeer::Terminate() { QCoreApplication::exit(0); }

void QtApplicationPeer::ShowException(const std::string& message) {
  QWidget* parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), Latin1(message), QMessageBox::Ok, parent);
  box.exec();
}

int32_t QtApplicationPeer::ShowModal(Form& form) {
  // Every form but the main one is built as a dialog; the main window cannot be shown modally
  // over itself, so it is answered as a form closed at once.
  auto* dialog = qobject_cast<QDialog*>(WindowOf(form));
  if (dialog == nullptr) {
    form.ModalResult = mrCancel;
    return form.ModalResult;
  }
  // Its size for the screen first, so that it is centred as it is shown.
  if (auto* fitted = dynamic_cast<FormDialog*>(dialog)) fitted->FitToScreen(false);
  if (form.CenterOnScreen) {
    QScreen* screen = dialog->parentWidget() != nullptr ? dialog->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      QRect frame = dialog->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      dialog->move(frame.topLeft());
    }
  }
  form.ModalResult = mrNone;
  dialog->exec();
  if (form.ModalResult == mrNone) form.ModalResult = mrCancel;
  return form.ModalResult;
}

std::optional<std::string> QtApplicationPeer::ExecuteFileDialog(FileDialog& dialog) {
  QWidget* parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  if (parent == nullptr && Application().MainForm() != nullptr) parent = WindowOf(*Application().MainForm());
  const bool open = dialog.DialogMode == FileDialog::Mode::Open;
  QFileDialog chooser(parent);
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setOption(QFileDialog::HideNameFilterDetails);  // the filter list shows the descriptions as given
  chooser.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  chooser.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!dialog.Title.empty()) chooser.setWindowTitle(Latin1(dialog.Title));
  // Where the user last chose a file, in either dialog, while it is there; else the folder the
  // program was started in.
  chooser.setDirectory(lastFolder_ && QDir(*lastFolder_).exists() ? *lastFolder_ : QDir::currentPath());
  const QStringList filters = NameFilters(dialog.Filter);
  if (!filters.isEmpty()) chooser.setNameFilters(filters);
  // A save dialog asks before replacing a file, about the name the choice is saved under: the
  // form may add ".qtr" to what was typed, and the dialog's own question would be about the
  // typed name. It asks only about a regular file (or a link to one), the one thing a copy can
  // replace: for a folder, a device or a FIFO the choice goes straight on to the copy, which
  // refuses it. "No" goes back to the dialog.
  if (!open) chooser.setOption(QFileDialog::DontConfirmOverwrite);
  for (;;) {
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = chooser.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    lastFolder_ = QFileInfo(chosen.front()).absolutePath();
    std::string name = QFile::encodeName(chosen.front()).toStdString();
    if (open) return name;
    const std::string saved = dialog.SavedName ? dialog.SavedName(name) : name;
    const QString shown = QFile::decodeName(QByteArray::fromStdString(saved));
    std::error_code error;
    if (!std::filesystem::is_regular_file(saved, error)) return name;
    const auto answer = QMessageBox::question(&chooser, chooser.windowTitle(),
                                              QString("%1 already exists.\nDo you want to replace it?").arg(shown),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) return name;
  }
}

StartArguments ParseStartArguments(int argc, const char* const* argv) {
  StartArguments parsed;
  if (argc > 2) {
    parsed.UsageError = true;
  } else if (argc == 2) {
    std::string name = argv[1];
    std::error_code error;
    if (!name.empty() && name.front() != '/') {
      const std::filesystem::path absolute = std::filesystem::absolute(name, error);
      if (!error) name = absolute.string();
    }
    parsed.FileName = std::move(name);
  }
  return parsed;
}

namespace {

// Qt's options that apply to the programs, as QApplication takes them: the name after one dash,
// whether a value follows as the next word, whether Qt also takes "-name=value".
struct QtOption {
  std::string_view Name;
  bool TakesValue;
  bool TakesEquals;
  std::string_view Value;  // for the usage
  std::string_view Meaning;
};
constexpr QtOption QtOptions[] = {
    {"platform", true, false, "NAME[:OPTIONS]", "the window system: xcb, wayland, offscreen, ..."},
    {"display", true, false, "DISPLAY", "the X display to show the window on (xcb)"},
    {"style", true, true, "STYLE", "the widget style, such as Fusion or Windows"},
    {"stylesheet", true, true, "FILE", "a Qt style sheet for the window's widgets"},
    {"session", true, false, "ID", "given by a session manager that starts the program again"},
};

const QtOption* FindQtOption(std::string_view word, std::optional<std::string_view>& equalsValue) {
  if (word.starts_with("--")) word.remove_prefix(1);
  if (!word.starts_with('-')) return nullptr;
  word.remove_prefix(1);
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  for (const QtOption& option : QtOptions) {
    if (option.Name != name) continue;
    if (equals == std::string_view::npos) {
      equalsValue.reset();
      return &option;
    }
    if (!option.TakesEquals) return nullptr;
    equalsValue = word.substr(equals + 1);
    return &option;
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  auto usageError = [&line](std::string problem) {
    line.What = CommandLine::Ask::UsageError;
    line.Problem = std::move(problem);
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      for (++i; i < argc; ++i) line.Operands.emplace_back(argv[i]);
      break;
    }
    if (word.size() < 2 || word.front() != '-') {  // "-" alone is a name too
      line.Operands.emplace_back(word);
      continue;
    }
    if (word == "-h" || word == "--help") {
      line.What = CommandLine::Ask::Help;
      return line;
    }
    if (word == "--version") {
      line.What = CommandLine::Ask::Version;
      return line;
    }
    std::optional<std::string_view> equalsValue;
    const QtOption* option = FindQtOption(word, equalsValue);
    if (option == nullptr) return usageError("unknown option '" + std::string(word) + "'");
    if (equalsValue && equalsValue->empty()) return usageError("option '" + std::string(word) + "' needs a value");
    line.QtOptions.emplace_back(word);
    if (option->TakesValue && !equalsValue) {
      if (i + 1 >= argc) return usageError("option '" + std::string(word) + "' needs a value");
      line.QtOptions.emplace_back(argv[++i]);
    }
  }
  return line;
}

std::string Usage(const Program& program) {
  const std::string name(program.Name);
  std::string usage = "Usage: " + name + " [OPTION]... [FILE]\n" + std::string(program.Title) +
                      " shows a Quentral recording (.qtr) one frame at a time. FILE is opened when\n"
                      "the window appears, as File > Open opens a chosen file.\n"
                      "\n"
                      "Options:\n"
                      "  -h, --help                  show this help and exit\n"
                      "      --version               show the version and exit\n"
                      "  --                          end of the options: the next word is FILE\n"
                      "\n"
                      "Qt options (also with two dashes):\n";
  for (const QtOption& option : QtOptions) {
    std::string left = "  -" + std::string(option.Name) + " " + std::string(option.Value);
    left.resize(std::max<std::size_t>(left.size() + 2, 30), ' ');
    usage += left + std::string(option.Meaning) + "\n";
  }
  return usage;
}

int RunProgram(int& argc, char** argv, const Program& program) {
  const std::string name(program.Name);
  const CommandLine line = ParseCommandLine(argc, argv);
  std::vector<const char*> operands{argc > 0 ? argv[0] : name.c_str()};
  for (const std::string& operand : line.Operands) operands.push_back(operand.c_str());
  const StartArguments arguments = ParseStartArguments(static_cast<int>(operands.size()), operands.data());
  switch (line.What) {
    case CommandLine::Ask::Help:
      std::fputs(Usage(program).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Ask::Version:
      std::printf("%s %s\n", name.c_str(), Version);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Ask::UsageError:
      std::fprintf(stderr, "%s: %s\n%s", name.c_str(), line.Problem.c_str(), Usage(program).c_str());
      return 2;
    case CommandLine::Ask::Run:
      break;
  }
  if (arguments.UsageError) {
    std::fprintf(stderr, "%s: only one file can be opened\n%s", name.c_str(), Usage(program).c_str());
    return 2;
  }

  // QApplication sees the program's name and Qt's options only: it would take an option of
  // its own from anywhere, also from after "--".
  std::vector<std::string> qtWords{operands.front()};
  qtWords.insert(qtWords.end(), line.QtOptions.begin(), line.QtOptions.end());
  std::vector<char*> qtArgv;
  qtArgv.reserve(qtWords.size() + 1);
  for (std::string& word : qtWords) qtArgv.push_back(word.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtWords.size());
  // Qt reads the installed fonts through fontconfig when the forms first measure text, and
  // fontconfig's start (its configuration files parsed, its cache of the fonts read: about 7 ms
  // here) would hold up the main thread there. Begun on a thread of its own, it runs while the
  // application connects to the display and waits for its answers; the forms are made once it
  // is done, so that Qt finds it ready rather than starting it a second time beside it.
  std::jthread fontconfigStart([] { FcInit(); });
  QApplication application(qtArgc, qtArgv.data());
  UseLateIconStyle();
  fontconfigStart.join();
  int status = 0;
  {
    QtApplicationPeer peer;
    Application().SetPeer(&peer);
    peer.SetOpenNamedFile(program.OpenNamedFile);
    if (arguments.FileName) peer.RunWhenStarted([open = program.OpenNamedFile, name = *arguments.FileName] { open(name); });
    status = program.ProgramEntry();
    peer.DestroyWindows();
    Application().SetPeer(nullptr);
  }
  Application().DestroyForms();
  return status;
}

}  // namespace platform::qt
