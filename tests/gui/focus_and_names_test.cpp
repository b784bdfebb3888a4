// What the real windows show of the keyboard focus on the scroll bar, and of a file name that
// holds control characters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <ostream>

#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRecordings.h"
#include "tests/support/TestRows.h"

using namespace gui_test;

namespace {

class ScrollBarFocus : public testing::TestWithParam<const platform::Program*> {};

INSTANTIATE_TEST_SUITE_P(EachProgram, ScrollBarFocus, testing::ValuesIn(testing_support::AllPrograms()), testing_support::ProgramRowName());

QImage Picture(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A file name, and how the status bar shows it after the folder.
struct NamedFile {
  const char* Name;
  std::string File;
  QString Shown;
};

void PrintTo(const NamedFile& row, std::ostream* out) { *out << row.Name; }

const NamedFile NamedFiles[] = {
    {"newline", "new\nline.qtr", QStringLiteral(u"new\\nline.qtr")},
    {"tab and carriage return", "a\tb\r.qtr", QStringLiteral(u"a\\tb\\r.qtr")},
    {"other control bytes", std::string("\x01" "bell\x07\x1b\x7f.qtr"), QStringLiteral(u"\\x01bell\\x07\\x1b\\x7f.qtr")},
    {"C1 control and line separator in UTF-8", "caf\xC3\xA9\xC2\x85\xE2\x80\xA8.qtr", QStringLiteral(u"caf\u00E9\\x85\\u2028.qtr")},
    {"backslash and spaces as they are", "take \\n 1.qtr", QStringLiteral(u"take \\n 1.qtr")},
};

class StatusBarName : public testing::TestWithParam<NamedFile> {};

INSTANTIATE_TEST_SUITE_P(Names, StatusBarName, testing::ValuesIn(NamedFiles), testing_support::RowNamed());

}  // namespace

// Tab from the text to the scroll bar changes its picture, and Tab away gives back the picture it
// had; the scroll bar neither moves nor changes size.
TEST_P(ScrollBarFocus, TheScrollBarShowsItHasTheKeyboardFocus) {
  QtProgram q(*GetParam());
  QScrollBar* bar = q.ScrollBar();
  const QRect at = bar->geometry();
  QWidget* text = q.Window()->findChild<QPlainTextEdit*>(QString::fromStdString(q.View().RichEdit->Name));
  text->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(WaitFor([text] { return QApplication::focusWidget() == text; }));
  const QImage without = Picture(bar);

  QTest::keyClick(text, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), bar);
  const QImage with = Picture(bar);
  EXPECT_NE(with, without) << "the focus shows";
  EXPECT_EQ(bar->geometry(), at);

  QTest::keyClick(bar, Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), bar);
  EXPECT_EQ(Picture(bar), without) << "and goes with the focus";
}

// The name stays on the status bar's one line, its control characters shown as escapes; the
// state (and the status bar's whole name, its tool tip) keeps the name's bytes.
TEST_P(StatusBarName, ControlCharactersOfANameAreShownAsEscapes) {
  testing_support::TempFolder dir;
  const std::string file = testing_support::WriteRecording(dir.File(GetParam().File), {.FileSize = 3'000'000});
  for (const platform::Program* program : testing_support::AllPrograms()) {
    SCOPED_TRACE(program->Name);
    QtProgram q(*program);
    program->OpenNamedFile(file);
    EXPECT_EQ(q.View().StatusBar->SimpleText(), file);
    EXPECT_EQ(q.Look().Status, file);
    const auto* status = q.Window()->findChild<QLabel*>(QString::fromStdString(q.View().StatusBar->Name));
    EXPECT_EQ(status->text(), QString::fromStdString(dir.File("")) + GetParam().Shown);
  }
}
