// Both programs used from the keyboard alone in their real windows: every menu command through
// its menu's and its own mnemonic (Alt+letter, then the letter), and the Tab key walking the
// controls in the forms' tab order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <cctype>
#include <set>

#include "platform/Application.h"
#include "platform/Program.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/TestRows.h"

using namespace gui_test;

namespace {

// The letter after the single "&" of a caption ("Save &As..." -> 'A'), 0 for none.
char Mnemonic(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    ++i;  // "&&" is a literal ampersand
  }
  return 0;
}

Qt::Key KeyOf(char letter) { return static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')); }

// The menu bar's menus of a form's main menu.
std::vector<platform::MenuItem*> Menus(platform::Form& form) {
  return form.Menu != nullptr ? form.Menu->Items : std::vector<platform::MenuItem*>{};
}

}  // namespace

class Keyboard : public testing::TestWithParam<const platform::Program*> {};

INSTANTIATE_TEST_SUITE_P(EachProgram, Keyboard, testing::ValuesIn(testing_support::AllPrograms()), testing_support::ProgramRowName());

TEST_P(Keyboard, EveryMenuCommandIsReachedByItsMnemonics) {
  QtProgram q(*GetParam());
  std::vector<std::string> clicked;
  std::vector<std::string> commands;
  for (platform::MenuItem* menu : Menus(q.MainForm())) {
    std::set<char> letters;
    for (platform::MenuItem* item : menu->Items) {
      if (item->IsSeparator()) continue;
      const char letter = Mnemonic(item->Caption);
      EXPECT_NE(letter, 0) << item->Name << " has no mnemonic";
      EXPECT_TRUE(letters.insert(letter).second) << item->Name << " shares its mnemonic in " << menu->Name;
      // The command itself is not run: only that the keys reach it.
      item->OnClick = [&clicked, name = item->Name](platform::Component*) { clicked.push_back(name); };
      commands.push_back(item->Name);
    }
  }
  ASSERT_FALSE(commands.empty());

  for (platform::MenuItem* menu : Menus(q.MainForm())) {
    for (platform::MenuItem* item : menu->Items) {
      if (item->IsSeparator()) continue;
      SCOPED_TRACE(menu->Caption + " > " + item->Caption);
      auto* popup = q.Window()->findChild<QMenu*>(QString::fromStdString(menu->Name));
      ASSERT_NE(popup, nullptr);
      QTest::keyClick(q.Window(), KeyOf(Mnemonic(menu->Caption)), Qt::AltModifier);
      ASSERT_TRUE(WaitFor([popup] { return popup->isVisible(); })) << "the menu did not open";
      QTest::keyClick(popup, KeyOf(Mnemonic(item->Caption)));
      EXPECT_TRUE(WaitFor([popup] { return !popup->isVisible(); })) << "the menu stayed open";
    }
  }
  EXPECT_EQ(clicked, commands);
}

// One full round: the text area, the scroll bar, and of a group of time per frame buttons only
// the checked one, which is a tab stop.
TEST_P(Keyboard, TabWalksTheControlsInTheFormsTabOrder) {
  const platform::Program& program = *GetParam();
  QtProgram q(program);
  std::vector<std::string> order = {q.View().RichEdit->Name, q.View().ScrollBar->Name};
  if (program.HasTimeChoice()) order.push_back(q.View().TimeButtons.at(program.InitialTime)->Name);
  QWidget* first = q.Window()->findChild<QWidget*>(QString::fromStdString(order.front()));
  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([first] { return QApplication::focusWidget() == first; }));
  for (std::size_t i = 1; i <= order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const std::string& expected = order[i % order.size()];
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected) << "Tab number " << i;
  }
}
