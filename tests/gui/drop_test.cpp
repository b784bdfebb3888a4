// Files dropped on a main window, delivered as the window system delivers a drop (drag enter,
// drag move and drop sent to the window): a local file is opened exactly as File > Open opens
// it when chosen in the dialog (the picture, text, status bar, labels, thumb and recording
// state of the headless session's "open"); of several files the first; a drop is taken as a
// copy, never a move of the recording; anything that is not a local file is refused and
// changes nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QWindow>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>

#include "platform/Application.h"
#include "platform/Program.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;
using testing_support::TempFolder;
using testing_support::WriteRecording;

namespace {

constexpr Qt::DropActions AnyAction = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

struct DropRow {
  const char* Name;
  // "take", "other" and "missing" stand for file URLs of the test's files; anything else is a
  // URL as written.
  std::vector<const char*> Urls;
  bool AlsoText;         // the mime data carries the first file's name as text too
  const char* Onto;      // the component the drop lands on
  Qt::DropActions Offered;
  const char* Opens;     // the file the drop opens ("take", "other", "missing"), or null: refused
};

void PrintTo(const DropRow& row, std::ostream* out) { *out << row.Name; }

const DropRow DropRows[] = {
    {"a recording on the frame", {"take"}, false, "PB1", AnyAction, "take"},
    {"a recording on the text line with its name as text", {"take"}, true, "RichEdit1", AnyAction, "take"},
    {"several files open the first", {"other", "take"}, false, "PB1", AnyAction, "other"},
    {"a missing file cannot be opened", {"missing"}, false, "ScrollBar1", AnyAction, "missing"},
    {"a link is all the source allows", {"take"}, false, "PB1", Qt::LinkAction, "take"},
    {"a move only is refused", {"take"}, false, "PB1", Qt::MoveAction, nullptr},
    {"a web address is refused", {"https://quentral-viewers.example/take.qtr"}, false, "PB1", AnyAction, nullptr},
    {"a file of another host is refused", {"file://elsewhere/tmp/take.qtr"}, false, "PB1", AnyAction, nullptr},
    {"a first URL that is no local file is refused", {"https://quentral-viewers.example/a.qtr", "take"}, false, "PB1", AnyAction, nullptr},
    {"text without a URL is refused", {}, true, "PB1", AnyAction, nullptr},
};

class DropOnWindow : public testing::TestWithParam<std::tuple<const platform::Program*, DropRow>> {};

struct Dropped {
  bool Accepted = false;
  Qt::DropAction Action = Qt::IgnoreAction;
};

// Drags `data` onto the component `onto` of the main window and drops it there, as the window
// system delivers a drop to the window, then lets the event loop run what the drop started.
Dropped DropOn(QtProgram& q, const char* onto, const QMimeData& data, Qt::DropActions offered) {
  QWidget* target = q.Window()->findChild<QWidget*>(QString::fromLatin1(onto));
  EXPECT_NE(target, nullptr) << onto;
  if (target == nullptr) return {};
  const QPoint at = target->mapTo(q.Window(), target->rect().center());
  QWindow* window = q.Window()->windowHandle();
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(at, offered, &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  QCoreApplication::processEvents();
  return {drop.isAccepted() && move.isAccepted(), drop.dropAction()};
}

// The recording state and stream position, as the trace prints them.
std::string StateOf(const recording::ViewerState& state) {
  viewer_script::Snapshot snap;
  snap.State = state;
  snap.Open = state.File != nullptr;
  if (snap.Open) snap.Pos = std::ftell(state.File);
  return viewer_script::ToJson(snap);
}

std::string StateOf(const viewer_script::Snapshot& headless) {
  viewer_script::Snapshot snap;
  snap.State = headless.State;
  snap.Open = headless.Open;
  snap.Pos = headless.Pos;
  return viewer_script::ToJson(snap);
}

}  // namespace

TEST_P(DropOnWindow, ALocalFileOpensAsFileOpenAndAnythingElseIsRefused) {
  const auto& [program, row] = GetParam();
  TempFolder dir;
  const std::map<std::string, std::string> files{
      {"take", WriteRecording(dir.File("take.qtr"), {.FileSize = 3'000'000, .Title = "Dropped take"})},
      {"other", WriteRecording(dir.File("other take.qtr"), {.FileSize = 2'000'000, .Title = "The other take"})},
      {"missing", dir.File("missing.qtr")},
  };
  QMimeData data;
  QList<QUrl> urls;
  for (const char* url : row.Urls) {
    const auto file = files.find(url);
    urls.append(file != files.end() ? QUrl::fromLocalFile(QString::fromStdString(file->second)) : QUrl(QString::fromLatin1(url)));
  }
  if (!urls.isEmpty()) data.setUrls(urls);
  if (row.AlsoText) data.setText(QString::fromStdString(files.at("take")));

  std::string realState;
  const RecordedSteps recorded = RecordInRealWindow(std::string(program->Name), [&](QtProgram& q, const RecordStep& record) {
    // What the program's entry hands the realisation for a file given from outside.
    q.Peer().SetOpenNamedFile(program->OpenNamedFile);
    const Seen before = q.Look();
    const std::string stateBefore = StateOf(*q.View().State);
    const Dropped dropped = DropOn(q, row.Onto, data, row.Offered);
    if (row.Opens == nullptr) {
      EXPECT_FALSE(dropped.Accepted) << "the window took a drop it cannot open";
      const Seen after = q.Look();
      EXPECT_EQ(after.Picture, before.Picture);
      EXPECT_EQ(after.Rich, before.Rich) << "nothing was opened, and nothing was typed into the text line";
      EXPECT_EQ(after.Status, before.Status);
      EXPECT_EQ(StateOf(*q.View().State), stateBefore);
      return;
    }
    EXPECT_TRUE(dropped.Accepted);
    EXPECT_EQ(dropped.Action, row.Offered & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction) << "never a move of the recording";
    record("dropped", {"open " + files.at(row.Opens)});
    realState = StateOf(*q.View().State);
  });
  if (row.Opens == nullptr) return;
  ExpectHeadlessShowsTheSame(std::string(program->Name), recorded);
  testing_support::Viewer headless(*program);
  EXPECT_EQ(realState, StateOf(headless.Do("open " + files.at(row.Opens))));
}

INSTANTIATE_TEST_SUITE_P(EachProgram, DropOnWindow, testing::Combine(testing::ValuesIn(testing_support::AllPrograms()), testing::ValuesIn(DropRows)),
                         [](const auto& info) {
                           return testing_support::RowName(std::string(std::get<0>(info.param)->Name) + " " + std::get<1>(info.param).Name);
                         });

// Which file a drop names: the first URL's local file, in the local file name encoding.
TEST(DropOnWindow, TheFirstUrlNamesTheFileWhenItIsALocalFile) {
  const struct {
    QList<QUrl> Urls;
    std::optional<std::string> File;
  } cases[] = {
      {{QUrl::fromLocalFile("/data/take 1.qtr")}, "/data/take 1.qtr"},
      {{QUrl("file://localhost/data/take.qtr")}, "/data/take.qtr"},
      {{QUrl::fromLocalFile("/data/a.qtr"), QUrl::fromLocalFile("/data/b.qtr")}, "/data/a.qtr"},
      {{QUrl("file:///data/caf%C3%A9.qtr")}, std::string(QFile::encodeName(QString::fromUtf8("/data/caf\xC3\xA9.qtr")).toStdString())},
      {{QUrl("file://elsewhere/data/take.qtr")}, std::nullopt},
      {{QUrl("sftp://host/data/take.qtr")}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    QMimeData data;
    if (!c.Urls.isEmpty()) data.setUrls(c.Urls);
    EXPECT_EQ(platform::qt::DroppedFile(data), c.File) << (c.Urls.isEmpty() ? QString() : c.Urls.front().toString()).toStdString();
  }
}
