// The Qt 6 Widgets realisation of the application: the main form's window (a QMainWindow with
// the form's menu and a client area of exactly the form's client size, which scrolls inside the
// window on a screen too small for it), the other forms as modal dialogs, Qt's own file dialogs, the exception report, and the event loop. The only
// part of the project besides the controls' widgets that includes Qt.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Program.h"

class QDialog;
class QMimeData;

namespace platform::qt {

class QuitAfterPaint;

// The file dialog's name filters from a model filter "description|pattern|description|pattern":
// "description (patterns)" with ';'-separated patterns as Qt's space-separated ones, and "*.*"
// as "*" (every file, as it means on the platform being reproduced). An incomplete last pair is
// ignored.
QStringList NameFilters(const std::string& filter);

// Needs a QApplication for its whole life. Builds a form's window on first use and keeps it
// until DestroyWindows() or its own end; either detaches every widget from its model first.
class QtApplicationPeer : public ApplicationPeer {
 public:
  QtApplicationPeer();
  ~QtApplicationPeer() override;
  QtApplicationPeer(const QtApplicationPeer&) = delete;
  QtApplicationPeer& operator=(const QtApplicationPeer&) = delete;

  // Shows the main form's window and runs the event loop until Terminate or the window closes.
  void Run(Form& mainForm) override;
  void Terminate() override;
  // A message box; the program continues when it is closed.
  void ShowException(const std::string& message) override;
  // The form as a modal dialog (built once); its modal result, mrCancel when closed otherwise.
  int32_t ShowModal(Form& form) override;
  // Qt's own file dialog, started in the folder of the file last chosen in either file dialog
  // of this peer (nothing is kept beyond it), or before any choice in the current working
  // directory. The chosen name is returned in the local file name encoding, as the stream
  // functions take it.
  std::optional<std::string> ExecuteFileDialog(FileDialog& dialog) override;
  // The main form's window is built as soon as the form exists.
  void FormCreated(Form& form) override;

  // Work for the first turn of the next Run's event loop, once the main window is shown (a file
  // named on the command line is opened so). Runs once, as a user action.
  void RunWhenStarted(std::function<void()> work);

  // How a file given to the main window from outside is opened: the program's File > Open with
  // the name already chosen (Program::OpenNamedFile). A local file dropped on the main window is
  // opened with it; without it the window takes no drops.
  void SetOpenNamedFile(std::function<void(const std::string&)> open);

  // The window showing a form: a QMainWindow for the main form, a QDialog for the others.
  QWidget* WindowOf(Form& form);
  void DestroyWindows();

 private:
  QWidget* Build(Form& form);
  std::map<Form*, std::unique_ptr<QWidget>> windows_;
  std::function<void()> whenStarted_;
  std::function<void(const std::string&)> openNamedFile_;
  std::optional<QString> lastFolder_;  // of the file last chosen in a file dialog
  QTimer started_;  // fires on the event loop's first turn
  std::unique_ptr<QuitAfterPaint> quitWhenShown_;  // for measuring the start; see Run
};

// The file a drop hands over: the first of the dropped URLs, when it is a local file (in the
// local file name encoding, as the open dialog gives names); nothing for any other drop.
std::optional<std::string> DroppedFile(const QMimeData& data);

// A program's command line, read before any window system is reached, so that the help, the
// version and a usage error need no display. "-h"/"--help" and "--version" ask for the usage
// and the version; Qt's options that apply to the programs (see Usage) are kept, with their
// values, for QApplication, in one or two dashes as Qt takes them; "--" ends the options, so
// that the word after it is a file name even when it starts with '-'. The first of help,
// version or a usage error (an unknown option, a missing value) decides.
struct CommandLine {
  enum class Ask { Run, Help, Version, UsageError };
  Ask What = Ask::Run;
  std::string Problem;                 // for a usage error: what is wrong
  std::vector<std::string> QtOptions;  // for QApplication, in their order
  std::vector<std::string> Operands;   // the words that are not options
};
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage text: the one optional recording, the program's own options and Qt's.
std::string Usage(const Program& program);

// What a program's operands ask for (ParseCommandLine's Operands after the program's name): no
// argument, nothing; one, the file to open at start, made absolute against the current folder
// (as the open dialog gives names; its bytes are kept as they are); more, a usage error.
struct StartArguments {
  std::optional<std::string> FileName;
  bool UsageError = false;
};
StartArguments ParseStartArguments(int argc, const char* const* argv);

// A program's Qt entry: the QApplication and the realisation around the program's own entry,
// whose result it returns; the windows are gone before the forms and the QApplication. A file
// named on the command line is given to the program's OpenNamedFile as soon as the main window
// runs, and so is a file dropped on it. --help and --version print to standard output with
// status 0, a usage error the problem and the usage to standard error with status 2, each
// without a window and without a display.
int RunProgram(int& argc, char** argv, const Program& program);

}  // namespace platform::qt
