// The file dialogs of the real windows: Save As asks before replacing only a regular file, and
// each dialog starts in the folder of the file last chosen in either of them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <optional>
#include <ostream>

#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;
using testing_support::TempFolder;
using testing_support::WriteRecording;

namespace {

// What stands at "target.qtr" when Save As is given the name "target".
struct NotRegularTarget {
  const char* Name;
  void (*Make)(const TempFolder& dir);
};

void PrintTo(const NotRegularTarget& row, std::ostream* out) { *out << row.Name; }

const NotRegularTarget NotRegularTargets[] = {
    {"folder", [](const TempFolder& dir) { std::filesystem::create_directory(dir.File("target.qtr")); }},
    {"FIFO", [](const TempFolder& dir) { ASSERT_EQ(::mkfifo(dir.File("target.qtr").c_str(), 0600), 0); }},
    {"link to a folder",
     [](const TempFolder& dir) {
       std::filesystem::create_directory(dir.File("elsewhere"));
       std::filesystem::create_directory_symlink(dir.File("elsewhere"), dir.File("target.qtr"));
     }},
};

class SaveAsOnto : public testing::TestWithParam<NotRegularTarget> {};

INSTANTIATE_TEST_SUITE_P(NotRegular, SaveAsOnto, testing::ValuesIn(NotRegularTargets), testing_support::RowNamed());

// The folder a file dialog brought up by `item` of the File menu starts in; the dialog is
// answered with `path`, or cancelled without one.
QString StartingFolder(QtProgram& q, const platform::MenuItem& item, const std::optional<std::string>& path) {
  QString folder;
  ModalAnswer answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return false;
    folder = dialog->directory().absolutePath();
    if (!path) {
      dialog->reject();
      return true;
    }
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(*path));
    const auto accepting = dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save;
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(accepting), Qt::LeftButton);
    return true;
  });
  q.ClickMenu("File1", item.Name.c_str());
  EXPECT_TRUE(answer.Answered()) << "no file dialog came";
  return folder;
}

QString Folder(const std::filesystem::path& path) { return QDir(QString::fromStdString(path.string())).absolutePath(); }

class StartingFolders : public testing::TestWithParam<const platform::Program*> {};

INSTANTIATE_TEST_SUITE_P(EachProgram, StartingFolders, testing::ValuesIn(testing_support::AllPrograms()),
                         testing_support::ProgramRowName());

}  // namespace

// No question about replacing something a copy cannot replace: the copy is refused at once with
// "Cannot save file.", and the window shows what the headless session shows after the same
// Save As.
TEST_P(SaveAsOnto, ANonRegularTargetIsNotOfferedForReplacingAndTheCopyFails) {
  TempFolder dir;
  GetParam().Make(dir);
  const std::string& recording = testing_support::SharedRecording(testing_support::OneMinuteFileSize).Path;
  const RecordedSteps recorded = RecordInRealWindow("calvora", [&](QtProgram& q, const RecordStep& record) {
    q.OpenThroughDialog(recording);
    record("File > Open", {"open " + recording});
    q.SaveAsThroughDialog(dir.File("target"));
    record("File > Save As... target", {"saveas " + dir.File("target")});
    EXPECT_EQ(q.ReplaceAsked, std::vector<bool>{false});
    const std::vector<std::string> text = q.Look().Rich;
    EXPECT_EQ(text.empty() ? "" : text.front(), "Cannot save file.");
  });
  ExpectHeadlessShowsTheSame("calvora", recorded);
}

// Before any choice a dialog starts where the program was started; then in the folder of the
// last file chosen in either dialog, a cancelled dialog changing nothing.
TEST_P(StartingFolders, EachDialogStartsWhereTheLastChosenFileIs) {
  const platform::Program& program = *GetParam();
  TempFolder dir;
  std::filesystem::create_directory(dir.File("in"));
  std::filesystem::create_directory(dir.File("out"));
  const std::string take = WriteRecording(dir.File("in/take.qtr"), {.FileSize = 3'000'000});
  QtProgram q(program);
  const platform::MenuItem& open = *q.View().Open;
  const QString started = QDir::currentPath();

  EXPECT_EQ(StartingFolder(q, open, std::nullopt), started) << "the first dialog, cancelled";
  EXPECT_EQ(StartingFolder(q, open, take), started) << "a cancelled dialog chose nothing";
  EXPECT_EQ(StartingFolder(q, open, std::nullopt), Folder(dir.Path() / "in")) << "after opening from in/";
  if (program.HasSaveAs) {
    const platform::MenuItem& saveAs = *q.View().SaveAs;
    EXPECT_EQ(StartingFolder(q, saveAs, dir.File("out/copy")), Folder(dir.Path() / "in")) << "Save As after opening from in/";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("out/copy.qtr")));
    EXPECT_EQ(StartingFolder(q, open, std::nullopt), Folder(dir.Path() / "out")) << "File > Open after saving into out/";
    EXPECT_EQ(StartingFolder(q, saveAs, std::nullopt), Folder(dir.Path() / "out")) << "Save As after saving into out/";
  }
}
