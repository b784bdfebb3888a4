/*
 * Drives a viewer program's real Qt window by real mouse clicks, then replays the same actions
 * headlessly and checks that both show the same thing. QtProgram installs a peer, builds the
 * forms, and wraps the scroll bar's OnScroll to log every code. ModalAnswer answers file dialogs
 * and questions that open inside nested event loops. RecordInRealWindow captures each step's lines
 * together with what the window shows after them. ExpectHeadlessShowsTheSame feeds those lines to
 * a headless viewer and compares the picture, thumb, labels, text, status and checked button.
 */
#include "tests/gui/GuiDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionSlider>
#include <QTest>

#include "platform/Application.h"
#include "tests/support/TestRecordings.h"

namespace gui_test {

using platform::ScrollCode;

namespace {

// QScrollBar::initStyleOption is protected; a pointer to it taken through a subclass may be
// called on any scroll bar.
struct StyleOptionAccess : QScrollBar {
  static void Init(const QScrollBar* bar, QStyleOptionSlider* option) {
    void (QScrollBar::*init)(QStyleOptionSlider*) const = &StyleOptionAccess::initStyleOption;
    (bar->*init)(option);
  }
};

}  // namespace

// Processes events until `done` returns true, giving up after 10 seconds; false on timeout.
bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

// The rectangle of one scroll bar part (an arrow, the trough or the thumb) in the bar's own
// coordinates, as the current style lays it out, so that a test can click it.
QRect ScrollBarPart(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  StyleOptionAccess::Init(bar, &option);
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Polls every 10 ms. A dialog's exec runs its own event loop, so the timer still fires while the
// opening call blocks, and the modal gets answered from inside that call.
ModalAnswer::ModalAnswer(std::function<bool(QWidget*)> answer) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || answered_) return;
    timer_.stop();  // not offered again while the answer runs its own modal loops
    answered_ = answer(modal);
    // A modal of another kind makes the answer return false, and polling resumes for the next
    // modal.
    if (!answered_) timer_.start();
  });
  timer_.start();
}

QtProgram::QtProgram(const std::string& program) : QtProgram(testing_support::ProgramNamed(program)) {}

// The peer is set before CreateForms so the new forms get Qt widgets; forms left from an earlier
// program are destroyed first.
QtProgram::QtProgram(const platform::Program& program) : program_(program) {
  platform::Application().DestroyForms();
  platform::Application().SetPeer(&peer_);
  view_ = program.CreateForms();
  window_ = qobject_cast<QMainWindow*>(peer_.WindowOf(*view_.MainForm));
  platform::ScrollBar& bar = *view_.ScrollBar;
  platform::ScrollEvent handler = bar.OnScroll;
  // The code and position are logged before the original handler runs, since that handler takes
  // `pos` by reference and may change it.
  bar.OnScroll = [this, handler](platform::Component* sender, ScrollCode code, int32_t& pos) {
    scrolls_.emplace_back(static_cast<int>(code), pos);
    handler(sender, code, pos);
  };
  // Taken before any painting, as the fill colour of the headless canvas used in the replay.
  startColor_ = platform::qt::ToQColor(view_.PaintBox->GetColor());
  window_->show();
  window_->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
}

// The windows go first, while the peer that made them is still installed, and the forms after.
QtProgram::~QtProgram() {
  peer_.DestroyWindows();
  platform::Application().SetPeer(nullptr);
  platform::Application().DestroyForms();
}

QScrollBar* QtProgram::ScrollBar() const { return WidgetOf<QScrollBar>(*view_.ScrollBar); }

platform::qt::PaintBoxWidget* QtProgram::PaintBox() const {
  return dynamic_cast<platform::qt::PaintBoxWidget*>(WidgetOf<QWidget>(*view_.PaintBox));
}

void QtProgram::ClickMenu(const char* menuName, const char* itemName) {
  QMenuBar* bar = window_->menuBar();
  auto* menu = window_->findChild<QMenu*>(menuName);
  ASSERT_NE(menu, nullptr) << menuName;
  auto* item = menu->findChild<QAction*>(itemName);
  ASSERT_NE(item, nullptr) << itemName;
  // Opens the menu by clicking its title in the menu bar and waits until it is visible before
  // clicking the item, just as a user would.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); })) << menuName << " did not open";
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void QtProgram::OpenThroughDialog(const std::string& path) {
  OpenThroughDialog(path, [this] { ClickMenu("File1", "Open1"); });
}

void QtProgram::OpenThroughDialog(const std::string& path, const std::function<void()>& trigger) { AnswerFileDialog(path, trigger); }

void QtProgram::SaveAsThroughDialog(const std::string& path) {
  // Made before the file dialog is answered, so it is already polling when accepting the dialog
  // brings up the replace question; only a message box is answered, with Yes.
  ModalAnswer replace([](QWidget* modal) {
    auto* question = qobject_cast<QMessageBox*>(modal);
    if (question == nullptr) return false;
    QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
    return true;
  });
  AnswerFileDialog(path, [this] { ClickMenu("File1", "SaveAs1"); });
  // Records whether a replace question came during this Save As.
  ReplaceAsked.push_back(replace.Answered());
}

void QtProgram::AnswerFileDialog(const std::string& path, const std::function<void()>& trigger) {
  // Records the dialog's title and its file-type list, types the path, and presses Open or Save
  // according to the dialog's accept mode.
  ModalAnswer answer([this, path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return false;
    DialogTitles.push_back(dialog->windowTitle());
    QStringList types;
    if (auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo"))
      for (int i = 0; i < combo->count(); ++i) types.append(combo->itemText(i));
    DialogFileTypes.push_back(types);
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
    const auto accepting = dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save;
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(accepting), Qt::LeftButton);
    return true;
  });
  // The modal opens and is answered inside this call, so Answered is already settled when it
  // returns.
  trigger();
  EXPECT_TRUE(answer.Answered()) << "no file dialog came";
}

std::vector<std::pair<int, int32_t>> QtProgram::TakeScrolls() {
  std::vector<std::pair<int, int32_t>> taken;
  // Hands over the log and leaves it empty for the next step.
  taken.swap(scrolls_);
  return taken;
}

// Turns the logged codes into replay lines and checks that each action ends with exactly one end
// of scroll. For example, Track 100, Track 120, Position 120, EndScroll gives "drag 100", "drag
// 120", "release 120".
std::vector<std::string> ScrollLines(const std::vector<std::pair<int, int32_t>>& scrolls) {
  std::vector<std::string> lines;
  bool ended = true;  // the last press or release has had its end of scroll
  for (const auto& [code, pos] : scrolls) {
    switch (static_cast<ScrollCode>(code)) {
      case ScrollCode::EndScroll:
        EXPECT_FALSE(ended) << "an end of scroll with no action before it";
        ended = true;
        break;
      case ScrollCode::Track:
        lines.push_back("drag " + std::to_string(pos));
        break;
      case ScrollCode::Position:
        lines.push_back("release " + std::to_string(pos));
        ended = false;
        break;
      default:
        // A held button repeats its code before the one end of scroll.
        lines.push_back("scroll " + std::to_string(code));
        ended = false;
        break;
    }
  }
  EXPECT_TRUE(ended) << "the last action had no end of scroll";
  return lines;
}

Seen QtProgram::Look() const {
  Seen seen;
  seen.Picture = PaintBox()->Image();
  seen.Thumb = ScrollBar()->value();
  for (const platform::Label* label : view_.ValueLabels)
    seen.Labels.emplace_back(label->Name, platform::qt::ToLatin1(WidgetOf<QLabel>(*label)->text()));
  for (std::size_t i = 0; i < view_.TimeButtons.size(); ++i)
    if (WidgetOf<QRadioButton>(*view_.TimeButtons[i])->isChecked()) seen.Checked = static_cast<int>(i + 1);
  const QString text = WidgetOf<QPlainTextEdit>(*view_.RichEdit)->toPlainText();
  // An empty text would split into one empty line; skipping it keeps Rich empty instead.
  if (!text.isEmpty())
    for (const QString& line : text.split(QChar(u'\n'))) seen.Rich.push_back(platform::qt::ToLatin1(line));
  seen.Status = WidgetOf<QLabel>(*view_.StatusBar)->toolTip().toStdString();
  return seen;
}

void ExpectHeadlessShowsTheSame(const std::string& program, const QColor& startColor, const std::vector<Step>& steps) {
  testing_support::Viewer viewer(program);
  const QSize size = steps.empty() ? QSize() : steps.front().After.Picture.size();
  // Sized from the first step's picture and filled with the paint box's starting colour, without
  // its alpha.
  platform::qt::ImageCanvas canvas(size, startColor.rgb() & 0xFFFFFF);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    EXPECT_FALSE(step.Lines.empty()) << "the real window's action produced nothing to replay";
    viewer_script::Snapshot snap;
    for (const std::string& line : step.Lines) {
      // Every canvas operation of every line is applied in order, while the other fields are
      // compared only from the snapshot of the step's last line.
      snap = viewer.Do(line);
      for (const platform::CanvasOp& op : snap.Canvas) {
        if (op.Op == platform::CanvasOp::Kind::Fill) {
          canvas.FillRect(op.Rect, op.Color);
        } else {
          canvas.Polyline(op.Points, op.Color);
        }
      }
    }
    const Seen& real = step.After;
    if (real.Picture != canvas.Image()) {
      int differing = 0;
      QPoint first(-1, -1);
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
          if (real.Picture.pixel(x, y) != canvas.Image().pixel(x, y) && differing++ == 0) first = QPoint(x, y);
      ADD_FAILURE() << "the paint box differs from the headless canvas in " << differing << " pixels, first at (" << first.x() << ","
                    << first.y() << ")";
    }
    EXPECT_EQ(real.Thumb, snap.Thumb);
    EXPECT_EQ(real.Labels, snap.Labels);
    EXPECT_EQ(real.Rich, snap.Rich);
    EXPECT_EQ(real.Status, snap.Status);
    // An absent Checked counts as 0, matching Look.
    EXPECT_EQ(real.Checked, snap.Checked.value_or(0));
  }
}

RecordedSteps RecordInRealWindow(const std::string& program, const std::function<void(QtProgram&, const RecordStep&)>& act) {
  RecordedSteps recorded;
  {
    // Scoped so the window and its forms are destroyed before the replay builds its own viewer.
    QtProgram q(program);
    recorded.Start = q.PaintBoxColorAtStart();
    act(q, [&](const std::string& what, std::vector<std::string> lines) { recorded.Steps.push_back({what, std::move(lines), q.Look()}); });
  }
  // After a fatal failure the recorded steps may be partial, so none are kept for the replay.
  if (::testing::Test::HasFatalFailure()) recorded.Steps.clear();
  return recorded;
}

void ExpectHeadlessShowsTheSame(const std::string& program, const RecordedSteps& recorded) {
  ExpectHeadlessShowsTheSame(program, recorded.Start, recorded.Steps);
}

}  // namespace gui_test
