// qtr-bare-window WIDTH HEIGHT [TEXT]: the floor of the start-up rows. The least a Qt Widgets
// program does to show a window: a QApplication and one empty widget of WIDTH x HEIGHT, shown;
// with TEXT, the widget holds one label showing it (the first text a program shows costs Qt's
// font database, which an empty window never reads). The program ends once the window's first
// painting is done, as a viewer's ends when it runs with QTR_QUIT_WHEN_SHOWN.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

// Ends the event loop at the first paint of any widget, once that painting and its flush to the
// screen are done, as the viewers end with QTR_QUIT_WHEN_SHOWN.
class QuitAfterPaint final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint) {
      painted_ = true;
      QCoreApplication::exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int width = argc == 3 || argc == 4 ? std::atoi(argv[1]) : 0;
  const int height = argc == 3 || argc == 4 ? std::atoi(argv[2]) : 0;
  if (width <= 0 || height <= 0) {
    std::fputs("usage: qtr-bare-window WIDTH HEIGHT [TEXT]\n", stderr);
    return 2;
  }
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QuitAfterPaint quit;
  application.installEventFilter(&quit);
  QWidget window;
  window.setFixedSize(width, height);
  if (argc == 4) (new QLabel(QString::fromLocal8Bit(argv[3]), &window))->move(8, 8);
  window.show();
  return QApplication::exec();
}
