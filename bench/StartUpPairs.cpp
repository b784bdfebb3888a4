// The start-up rows of the whole-command section: each viewer started as a user starts it with
// a recording named on the command line, until its main window has been painted with the first
// frame (QTR_QUIT_WHEN_SHOWN makes it end there), against qtr-bare-window, a Qt Widgets program
// that shows an empty window of the main form's client size and ends after its first paint
// (the target); and, for reading the first row, against the same window holding one line of
// text. Both sides run on the X server `display` names (scripts/bench starts Xvfb), or where
// there is none on the platform of the environment (scripts/bench: Qt's offscreen platform).
#include <string>
#include <vector>

#include "bench/ProcessPairs.h"
#include "platform/Headless.h"
#include "platform/Program.h"
#include "programs/ProgramRegistry.h"

namespace bench {
namespace {

// One word for /bin/sh, whatever it holds.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace

std::vector<CommandPair> StartUpPairs(const std::string& recording, const std::string& display) {
  const std::string on = display.empty() ? "" : "env QT_QPA_PLATFORM=xcb DISPLAY=" + Quoted(display) + " ";
  const std::string where = display.empty() ? "" : ", X";
  std::vector<CommandPair> rows;
  for (const platform::Program* program : programs::Programs()) {
    int32_t width = 0;
    int32_t height = 0;
    {
      const platform::HeadlessProgram forms(*program);
      width = forms.View().MainForm->ClientWidth;
      height = forms.View().MainForm->ClientHeight;
    }
    const std::string name(program->Name);
    const std::string viewer = on + "QTR_QUIT_WHEN_SHOWN=1 " + Quoted(std::string(QTR_PROGRAM_DIR "/") + name) + " " + Quoted(recording);
    const std::string bare = on + Quoted(QTR_BARE_WINDOW) + " " + std::to_string(width) + " " + std::to_string(height);
    rows.push_back({"start-up " + name + where + " vs bare Qt", 1.2, viewer, bare, ""});
    rows.push_back({"start-up " + name + where + " vs Qt + text", std::nullopt, viewer, bare + " 'Record length'", ""});
  }
  return rows;
}

}  // namespace bench
