/*
 * Implements the simple viewer's main window and the program's entry points. CreateForms creates
 * the main form and the about box and records both in globals. The menu and scroll-bar handlers
 * pass the shared State to the recording procedures for opening and navigation. OpenNamedFile
 * sends a file named at start-up through the same open steps that File > Open uses after its
 * dialog.
 */
#include "vespira/VespiraUnit1.h"

#include "vespira/AboutVespira1.h"
#include "platform/Application.h"
#include "recording/OpenRecording.h"

namespace vespira {

using platform::Component;
using recording::OpenOutcome;

TVespira* Vespira = nullptr;

namespace {
// Computed when the unit initialises, before any form exists.
const recording::BorderCoordinates BorderCoordinates =
    recording::ComputeBorderCoordinates(recording::MakeViewerState(ColumnStep));
}  // namespace

TVespira::TVespira() : Form("Vespira"), ViewerFormBinding(*this, PB1, ScrollBar1) {
  InitializeComponent();
  // This runs after InitializeComponent, so it removes the design-time "RichEdit1" line.
  RichEdit1.Clear();
  PB1.Canvas.PenColor = platform::clBlack;
  State.SavedScrollPosition = 0;
  ScrollBar1.SetPosition(State.SavedScrollPosition);
  // The frame border is written into State from coordinates computed once when the unit
  // initialises.
  recording::FillFrameBorder(State, BorderCoordinates);
}

TVespira::~TVespira() {
  if (Vespira == this) Vespira = nullptr;
}

// The form's design. PB1 has no colour of its own: it takes the form's button face, so
// clearing it fills with that colour.
void TVespira::InitializeComponent() {
  SetBounds(279, 109, 632, 610);
  ClientWidth = 624;
  ClientHeight = 556;
  SetCaption("Vespira");
  SetColor(platform::clBtnFace);
  Icon = "vespira";
  Menu = &MainMenu1;

  StatusBar1.SetBounds(0, 537, 624, 19);
  RichEdit1.SetBounds(24, 464, 577, 33);
  RichEdit1.Border = false;
  RichEdit1.PlainText = true;
  RichEdit1.ReadOnly = true;
  RichEdit1.TabOrder = 1;
  RichEdit1.TabStop = true;
  RichEdit1.InsertLine(0, "RichEdit1");
  ScrollBar1.SetBounds(24, 440, 577, 17);
  // The maximum comes from Program.ScrollMax, which is 1000.
  ScrollBar1.SetMax(Program.ScrollMax);
  ScrollBar1.TabOrder = 2;
  ScrollBar1.TabStop = true;
  ScrollBar1.OnChange = [this](Component* s) { ScrollBar1Change(s); };
  ScrollBar1.OnScroll = [this](Component* s, platform::ScrollCode c, int32_t& p) { ScrollBar1Scroll(s, c, p); };
  PB1.SetBounds(24, 18, 580, 418);

  MainMenu1.Items = {&File1, &Help1};
  File1.Items = {&Open1, &N2, &Exit1};
  Help1.Items = {&About1};
  Open1.OnClick = [this](Component* s) { Open1Click(s); };
  Exit1.OnClick = [this](Component* s) { Exit1Click(s); };
  About1.OnClick = [this](Component* s) { About1Click(s); };

  OpenDialog1.Filter = "Quentral files (*.qtr)|*.qtr|All Files|*.*";
  OpenDialog1.Title = "Open for Viewing";

  // What a screen reader announces.
  PB1.AccessibleName = "Recording frame";
  PB1.AccessibleDescription = "The signal of the open recording, about 4 seconds per frame, inside a border.";
  ScrollBar1.AccessibleName = "Position in the recording";
  ScrollBar1.AccessibleDescription =
      "Steps through the recording: an arrow by about one frame, the trough by about three frames; "
      "a released thumb shows the frame at its place.";
  RichEdit1.AccessibleName = "Time per frame and title line, or message";
  RichEdit1.AccessibleDescription = "The time per frame and the title line of the open recording, or why a file could not be opened.";
  StatusBar1.AccessibleName = "File in use";
  StatusBar1.AccessibleDescription = "The name of the recording the window shows or last tried to open.";
}

void TVespira::Open1Click(Component*) {
  if (!RunOpenDialog(OpenDialog1)) return;
  OpenChosenFile(OpenDialog1.FileName);
}

void TVespira::OpenFile(const std::string& fileName) {
  // Open1Click does not call this itself. Only a name given at start-up gets the scroll bar
  // prepared here before the shared steps.
  PrepareScrollBarForOpen();
  OpenChosenFile(fileName);
}

void TVespira::OpenChosenFile(const std::string& fileName) {
  // State and the message box are reset for the new name before the open is tried.
  ResetForNewRecording(State, RichEdit1, fileName);

  const recording::OpenResult opened = recording::OpenRecording(State, *this, ReadChunk);
  StatusBar1.SetSimpleText(State.FileName);  // whether or not the open succeeded
  // Only the two opened outcomes show the title and time per frame. CannotOpen and Rejected each
  // show one message.
  switch (opened.Outcome) {
    case OpenOutcome::CannotOpen:
      RichEdit1.InsertLine(0, recording::CannotOpenFileMessage);
      return;
    case OpenOutcome::Rejected:
      RichEdit1.InsertLine(0, recording::NotValidFileMessage);
      return;
    case OpenOutcome::OpenedWithoutFrame:
    case OpenOutcome::OpenedWithFrame:
      RichEdit1.InsertLine(0, opened.Title);
      // Both lines are inserted at index 0, so the time per frame ends up above the title.
      RichEdit1.InsertLine(0, FrameTimeLine);
      return;
  }
}

void TVespira::Exit1Click(Component*) {
  // The recording is closed before the application is told to terminate.
  recording::CloseRecording(State);
  platform::Application().Terminate();
}

void TVespira::About1Click(Component*) {
  // Before CreateForms has run, AboutBox is null and the menu item does nothing.
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

void TVespira::ScrollBar1Scroll(Component*, platform::ScrollCode ScrollCode, int32_t&) {
  // The position argument is ignored; navigation is worked out from State, Profile and the scroll
  // code.
  recording::NavigationScroll(State, *this, Profile, ScrollCode);
}

void TVespira::ScrollBar1Change(Component*) { recording::NavigationChange(State, *this, Profile); }

TVespira& CreateForms() {
  platform::TApplication& app = platform::Application();
  app.Title = std::string(Program.Title);
  // The main form is recorded before the about box is created. The application title is set before
  // either form exists.
  Vespira = &app.CreateForm<TVespira>();
  AboutBox = &app.CreateForm<TAboutBox>();
  return *Vespira;
}

platform::MainFormView CreateProgramForms() {
  TVespira& f = CreateForms();
  // ValueLabels and TimeButtons are empty because this window declares neither kind of control.
  return {.MainForm = &f, .State = &f.State, .Viewer = &f, .Open = &f.Open1, .About = &f.About1, .Exit = &f.Exit1,
          .ScrollBar = &f.ScrollBar1, .PaintBox = &f.PB1, .RichEdit = &f.RichEdit1, .StatusBar = &f.StatusBar1,
          .ValueLabels = {}, .TimeButtons = {}};
}

void OpenNamedFile(const std::string& fileName) {
  // A name given before the forms exist, or after they are destroyed, is ignored.
  if (Vespira != nullptr) Vespira->OpenFile(fileName);
}

int ProgramEntry() {
  // The form-creating lambda ignores CreateForms' return value; RunApplication's result becomes
  // the program's result.
  return platform::RunApplication([] { CreateForms(); });
}

}  // namespace vespira
