// The description of a viewer program: its name, its constants (ReadChunk, initial time per
// frame, the scroll bar's Max), its times per frame as a table, what its File menu offers, and
// how its forms are created. Each program's folder defines its own description; the program
// registry lists them, and everything that needs "each program" (the tools, the tests, the fuzz
// target, the benchmarks) iterates the registry instead of naming programs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "recording/Navigation.h"
#include "recording/ViewerState.h"

namespace platform {

// The version of the programs and tools, set once in the project's build.
inline constexpr char Version[] = QTR_VERSION;

// One time per frame: the button's caption, the bytes between columns, and how the time is
// named on a command line ("60", "2", "0.131", "0.013"; Vespira's fixed "4").
struct TimePerFrame {
  std::string_view Caption;
  int32_t ColumnStep;
  std::string_view Seconds;
};

// Pointers into a program's main form, by the components both main forms share under the same
// names; what a program lacks stays null or empty.
struct MainFormView {
  Form* MainForm = nullptr;
  recording::ViewerState* State = nullptr;
  recording::ViewerForm* Viewer = nullptr;  // the form as the frame renderer and navigation see it
  MenuItem* Open = nullptr;
  MenuItem* Close = nullptr;
  MenuItem* SaveAs = nullptr;
  MenuItem* About = nullptr;
  MenuItem* Exit = nullptr;
  platform::ScrollBar* ScrollBar = nullptr;
  platform::PaintBox* PaintBox = nullptr;
  platform::RichEdit* RichEdit = nullptr;
  platform::StatusBar* StatusBar = nullptr;
  std::vector<Label*> ValueLabels;        // time index and length labels, in the trace's order
  std::vector<RadioButton*> TimeButtons;  // one per row of TimesPerFrame, when there is a choice
};

struct Program {
  std::string_view Name;   // the command, its desktop entry and icon: "calvora"
  std::string_view Title;  // the product name: "Calvora(tm)"
  int32_t ReadChunk;       // bytes of one read of the frame renderer
  int32_t ScrollMax;       // the scroll bar's Max
  std::span<const TimePerFrame> TimesPerFrame;  // the choice offered; one row when fixed
  std::size_t InitialTime;                      // the row in force at start
  bool ShowsTimeIndex;
  bool HasClose;
  bool HasSaveAs;
  // Creates the main form and the about box under the application's current realisation and
  // returns the main form's components. Tools and tests call it with a headless peer.
  MainFormView (*CreateForms)();
  // The program entry (initialise, create the forms, run the message loop).
  int (*ProgramEntry)();
  // File > Open with the name already chosen: a recording named on the program's command line.
  void (*OpenNamedFile)(const std::string& fileName);

  constexpr int32_t InitialColumnStep() const { return TimesPerFrame[InitialTime].ColumnStep; }
  constexpr bool HasTimeChoice() const { return TimesPerFrame.size() > 1; }
  constexpr recording::ViewerProfile Profile() const { return {ReadChunk, ShowsTimeIndex}; }
};

}  // namespace platform
