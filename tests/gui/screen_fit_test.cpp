// Each program's real window on screens of several sizes and scales (Qt's offscreen platform
// given three screens): where the window does not fit its screen's available area it takes the
// size that fits and its client area scrolls inside it, every control reachable and the paint
// box drawn 1:1 at the screen's resolution; where it fits, its size and layout are exactly the
// form's. Moved between the screens, it fits each in turn, and so does the about box. The
// icons are drawn at the screen's resolution. This program has its own entry: the screens are
// set up before the QApplication exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "platform/Application.h"
#include "platform/qt/QtControls.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;

namespace {

// The screens, side by side in device pixels. "small" is a full HD screen at scale 2 (960 x 540
// in the windows' pixels), the case of QT_SCALE_FACTOR=2 on 1920 x 1080; "large" the same
// screen at scale 1; "tiny" 320 x 200 at scale 2, too small for the about box too. The first is
// the primary screen, where the windows open.
constexpr char ScreensConfig[] = R"({
  "windowFrameMargins": true,
  "screens": [
    {"name": "small", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "large", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "tiny", "x": 3840, "y": 0, "width": 640, "height": 400, "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1}
  ]
})";

QScreen* Screen(const char* name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == QLatin1String(name)) return screen;
  ADD_FAILURE() << "no screen " << name;
  return QGuiApplication::primaryScreen();
}

// The window's frame lies within the screen's available area, and the window is on that screen.
void ExpectWithin(QWidget* window, QScreen* screen) {
  EXPECT_EQ(window->screen(), screen);
  const QRect area = screen->availableGeometry();
  EXPECT_TRUE(area.contains(window->frameGeometry())) << "the frame at (" << window->frameGeometry().x() << ","
                                                      << window->frameGeometry().y() << ") " << window->frameGeometry().width()
                                                      << " x " << window->frameGeometry().height() << " leaves " << area.width()
                                                      << " x " << area.height() << " at (" << area.x() << "," << area.y() << ")";
}

// A window whose size cannot change, and that offers no maximize button.
void ExpectFixedSize(QWidget* window) {
  EXPECT_EQ(window->minimumSize(), window->size());
  EXPECT_EQ(window->maximumSize(), window->size());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

// Where `widget` shows inside the scroll area's viewport.
QRect InViewport(QScrollArea* scroller, QWidget* widget) {
  return QRect(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size());
}

// The scroll area reaches every part of its client area: at the ends of its scroll bars the
// client's far edges are in view.
void ExpectEveryPartReachable(QScrollArea* scroller) {
  const QWidget* client = scroller->widget();
  const QSize view = scroller->viewport()->size();
  EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), std::max(0, client->width() - view.width()));
  EXPECT_EQ(scroller->verticalScrollBar()->maximum(), std::max(0, client->height() - view.height()));
}

// Tab walks the controls in the form's tab order (the text, the scroll bar, the checked time
// button), and each comes into view with the focus, however the client area was scrolled: all
// of it where the view is large enough for it, else a part.
void ExpectTabWalksInOrderIntoView(QtProgram& q, QScrollArea* scroller) {
  std::vector<std::string> order = {q.View().RichEdit->Name, q.View().ScrollBar->Name};
  for (const platform::RadioButton* button : q.View().TimeButtons)
    if (button->Checked()) order.push_back(button->Name);
  QWidget* first = q.Window()->findChild<QWidget*>(QString::fromStdString(order.front()));
  first->setFocus(Qt::OtherFocusReason);
  for (std::size_t i = 1; i <= order.size(); ++i) {
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum() - scroller->verticalScrollBar()->value());
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum() - scroller->horizontalScrollBar()->value());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName().toStdString(), order[i % order.size()]) << "Tab number " << i;
    const QRect view = scroller->viewport()->rect();
    const QRect at = InViewport(scroller, focused);
    const bool fits = at.width() <= view.width() && at.height() <= view.height();
    EXPECT_TRUE(fits ? view.contains(at) : view.intersects(at)) << focused->objectName().toStdString();
  }
}

class ScreenFit : public testing::TestWithParam<const platform::Program*> {};

INSTANTIATE_TEST_SUITE_P(EachProgram, ScreenFit, testing::ValuesIn(testing_support::AllPrograms()), testing_support::ProgramRowName());

}  // namespace

TEST_P(ScreenFit, TheWindowFitsEachScreenAndScrollsWhereItIsTooLarge) {
  const platform::Program& program = *GetParam();
  QtProgram q(program);
  QMainWindow* window = q.Window();
  const QSize designed(q.MainForm().ClientWidth, q.MainForm().ClientHeight);
  const QRect paintBoxAt = q.PaintBox()->geometry();
  QScreen* small = Screen("small");
  ASSERT_EQ(small->devicePixelRatio(), 2);

  // On the small screen: as large as the area allows, the client area scrolling inside.
  ExpectWithin(window, small);
  ExpectFixedSize(window);
  auto* scroller = qobject_cast<QScrollArea*>(window->centralWidget());
  ASSERT_NE(scroller, nullptr) << "the client area scrolls";
  QWidget* client = scroller->widget();
  EXPECT_EQ(client->size(), designed) << "the layout is the form's";
  EXPECT_EQ(q.PaintBox()->geometry(), paintBoxAt);
  EXPECT_EQ(window->frameGeometry().height(), small->availableGeometry().height()) << "the window takes the height there is";
  ExpectEveryPartReachable(scroller);

  ExpectTabWalksInOrderIntoView(q, scroller);

  // The frame is drawn at the screen's resolution and shown 1:1 wherever the client is scrolled.
  testing_support::TempFolder dir;
  const std::string file = testing_support::WriteRecording(dir.File("take.qtr"), {.FileSize = 3'000'000});
  program.OpenNamedFile(file);
  const QImage& picture = q.PaintBox()->Image();
  EXPECT_EQ(picture.devicePixelRatio(), 2);
  EXPECT_EQ(picture.size(), paintBoxAt.size() * 2);
  scroller->verticalScrollBar()->setValue(7);
  scroller->horizontalScrollBar()->setValue(0);
  const QRect shown = InViewport(scroller, q.PaintBox()).intersected(scroller->viewport()->rect());
  ASSERT_FALSE(shown.isEmpty());
  const QImage view = scroller->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect inPicture(shown.topLeft() - InViewport(scroller, q.PaintBox()).topLeft(), shown.size());
  EXPECT_EQ(view.copy(QRect(shown.topLeft() * 2, shown.size() * 2)), picture.copy(QRect(inPicture.topLeft() * 2, inPicture.size() * 2)))
      << "the paint box on screen is its picture, pixel for pixel";

  // The window icon is drawn at the size a high-density screen asks for, not enlarged.
  const QImage icon = window->windowIcon().pixmap(QSize(32, 32), 2).toImage();
  EXPECT_EQ(icon.size(), QSize(64, 64));
  EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
            platform::qt::ResourcePicture(std::string(program.Name), QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32));

  // On the large screen the window fits: the form's own size and layout, nothing scrolls. The
  // control that had the focus keeps it.
  q.ScrollBar()->setFocus(Qt::OtherFocusReason);
  QScreen* large = Screen("large");
  window->move(large->availableGeometry().topLeft() + QPoint(40, 30));
  ASSERT_TRUE(WaitFor([&] { return window->centralWidget() == client; })) << "the client area is the window's content again";
  ExpectWithin(window, large);
  ExpectFixedSize(window);
  EXPECT_EQ(client->size(), designed);
  EXPECT_EQ(window->size(), QSize(designed.width(), designed.height() + window->menuBar()->height()));
  EXPECT_EQ(q.PaintBox()->geometry(), paintBoxAt);
  EXPECT_EQ(q.PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32), q.PaintBox()->Image()) << "redrawn at scale 1";
  EXPECT_EQ(q.PaintBox()->Image().devicePixelRatio(), 1);
  EXPECT_EQ(QApplication::focusWidget(), q.ScrollBar());

  // On the tiny screen it scrolls both ways, placed inside the screen though it was put
  // partly outside it.
  QScreen* tiny = Screen("tiny");
  window->move(tiny->availableGeometry().topLeft() + QPoint(100, 50));
  ASSERT_TRUE(WaitFor([&] { return qobject_cast<QScrollArea*>(window->centralWidget()) != nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return tiny->availableGeometry().contains(window->frameGeometry()); }));
  ExpectWithin(window, tiny);
  ExpectFixedSize(window);
  scroller = qobject_cast<QScrollArea*>(window->centralWidget());
  EXPECT_EQ(scroller->widget(), client);
  EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
  ExpectEveryPartReachable(scroller);
  EXPECT_EQ(QApplication::focusWidget(), q.ScrollBar());
  ExpectTabWalksInOrderIntoView(q, scroller);
}

// The about box on a screen too small for it scrolls inside the screen as the main window does;
// where it fits it is the form's size, centred. Its icon is drawn at the screen's resolution.
TEST_P(ScreenFit, TheAboutBoxFitsItsScreenWithAnIconAtTheScreensResolution) {
  const platform::Program& program = *GetParam();
  QtProgram q(program);
  const QSize designed(298, 213);
  for (const char* name : {"small", "tiny"}) {
    SCOPED_TRACE(name);
    QScreen* screen = Screen(name);
    if (q.Window()->screen() != screen) {
      q.Window()->move(screen->availableGeometry().topLeft() + QPoint(10, 10));
      ASSERT_TRUE(WaitFor([&] { return q.Window()->screen() == screen && screen->availableGeometry().contains(q.Window()->frameGeometry()); }));
    }
    const bool fits = QString(name) == "small";
    ModalAnswer about([&](QWidget* modal) {
      if (modal->objectName() != "AboutBox") return false;
      ExpectWithin(modal, screen);
      ExpectFixedSize(modal);
      auto* scroller = modal->findChild<QScrollArea*>();
      EXPECT_EQ(scroller != nullptr, !fits) << "the about box scrolls only where it does not fit";
      if (fits) {
        EXPECT_EQ(modal->size(), designed);
        EXPECT_EQ(modal->frameGeometry().center(), screen->availableGeometry().center()) << "centred";
      } else if (scroller != nullptr) {
        EXPECT_EQ(scroller->widget()->size(), designed);
        ExpectEveryPartReachable(scroller);
      }
      auto* icon = modal->findChild<QLabel*>("ProgramIcon");
      EXPECT_EQ(icon->pixmap().devicePixelRatio(), 2);
      EXPECT_EQ(icon->pixmap().size(), icon->size() * 2) << "as many pixels as the screen shows there";
      EXPECT_EQ(icon->pixmap().toImage(), platform::qt::ResourcePicture(std::string(program.Name), icon->size(), 2).toImage());
      modal->close();
      return true;
    });
    q.ClickMenu("Help1", "About1");
    EXPECT_TRUE(about.Answered());
  }
}

int main(int argc, char* argv[]) {
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  QFile config(folder.filePath(QStringLiteral("screens.json")));
  if (!config.open(QIODevice::WriteOnly) || config.write(ScreensConfig) != static_cast<qint64>(sizeof ScreensConfig - 1)) return 1;
  config.close();
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config.fileName()));
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
