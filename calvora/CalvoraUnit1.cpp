/*
 * Builds Calvora's main window and routes its menu, scroll bar and time per frame events into the
 * shared recording procedures, which read the file and draw through State and through this form as
 * the viewer. A recording arrives either by File > Open after the dialog or by OpenNamedFile at
 * start-up, and both paths end in OpenChosenFile, which resets the labels, opens the file and
 * reports the outcome in the rich edit and the status bar. Save As copies the open file and then
 * reopens State.FileName to render its first frame again. CreateForms makes the main form before
 * the about box and sets both globals.
 */
#include "calvora/CalvoraUnit1.h"

#include <cctype>
#include <iterator>
#include <string>

#include "platform/Application.h"
#include "calvora/CalvoraAbout1.h"
#include "recording/OpenRecording.h"
#include "recording/RecordingFormat.h"
#include "recording/SaveCopy.h"

namespace calvora {

using platform::Component;
using recording::OpenOutcome;

// Set by CreateForms and cleared by the destructor; OpenNamedFile does nothing while it is null.
TCalvora* Calvora = nullptr;

namespace {
// Computed when the unit initialises, before any form exists.
const recording::BorderCoordinates BorderCoordinates =
    recording::ComputeBorderCoordinates(recording::MakeViewerState(Program.InitialColumnStep()));

// Inserted in the rich edit when Save As can neither copy the open recording nor find that the
// target is the same file.
constexpr char CannotSaveFile[] = "Cannot save file.";
}  // namespace

TCalvora::TCalvora() : Form("Calvora"), ViewerFormBinding(*this, PB1, ScrollBar1) {
  InitializeComponent();
  // Removes the "RichEdit1" line that InitializeComponent inserts, so the window starts with an
  // empty message line.
  RichEdit1.Clear();
  PB1.Canvas.PenColor = platform::clBlack;
  PB1.SetColor(platform::clWhite);
  // The thumb starts at SavedScrollPosition, 0, so the scroll bar and State agree before any file
  // is opened.
  State.SavedScrollPosition = 0;
  ScrollBar1.SetPosition(State.SavedScrollPosition);
  // State's border points come from the unit-wide BorderCoordinates, shared by every instance,
  // rather than being recomputed for each form.
  recording::FillFrameBorder(State, BorderCoordinates);
  // Replaces the placeholder captions "LMin", "LSec", "MinLabel" and "SecLabel" given in the
  // header with their start-up texts.
  LMin.SetCaption("Minutes");
  LSec.SetCaption("Seconds");
  MinLabel.SetCaption("0");
  SecLabel.SetCaption("0");
}

TCalvora::~TCalvora() {
  if (Calvora == this) Calvora = nullptr;
}

// The form's design: positions, sizes, captions, settings and event bindings.
void TCalvora::InitializeComponent() {
  // SetBounds gives the outer size of 637 x 680; ClientWidth and ClientHeight then fix the inner
  // area at 629 x 626.
  SetBounds(271, 108, 637, 680);
  ClientWidth = 629;
  ClientHeight = 626;
  SetCaption(std::string(Program.Title));
  SetColor(platform::clBtnFace);
  Icon = "calvora";
  Menu = &MainMenu1;

  PB1.SetBounds(24, 18, 580, 420);
  RichEdit1.SetBounds(32, 552, 580, 33);
  RichEdit1.Border = false;
  RichEdit1.SetColor(platform::clBtnFace);
  RichEdit1.TabOrder = 0;
  RichEdit1.TabStop = true;
  // A placeholder line from the design; the constructor clears it once InitializeComponent
  // returns.
  RichEdit1.InsertLine(0, "RichEdit1");
  ScrollBar1.SetBounds(24, 440, 577, 17);
  // The thumb ranges over 0..Program.ScrollMax, which is 100 for Calvora.
  ScrollBar1.SetMax(Program.ScrollMax);
  ScrollBar1.TabOrder = 1;
  ScrollBar1.TabStop = true;
  ScrollBar1.OnChange = [this](Component* s) { ScrollBar1Change(s); };
  // The new position passed by reference is ignored by ScrollBar1Scroll; only the scroll code is
  // forwarded.
  ScrollBar1.OnScroll = [this](Component* s, platform::ScrollCode c, int32_t& p) { ScrollBar1Scroll(s, c, p); };
  StatusBar1.SetBounds(0, 607, 629, 19);

  GroupBox1.SetBounds(420, 472, 184, 73);
  GroupBox1.TabOrder = 3;
  RadioButton1.SetBounds(8, 24, 89, 17);
  RadioButton2.SetBounds(8, 48, 89, 17);
  RadioButton3.SetBounds(88, 24, 89, 17);
  RadioButton4.SetBounds(88, 48, 89, 17);
  RadioButton1.TabOrder = 0;
  RadioButton2.TabOrder = 1;
  RadioButton3.TabOrder = 2;
  RadioButton4.TabOrder = 3;
  // RadioButton2 is TimesPerFrame[1], the 2 second row, which the header names as the one in force
  // at start.
  RadioButton2.SetChecked(true);
  RadioButton2.TabStop = true;
  RadioButton1.OnClick = [this](Component* s) { RadioButton1Click(s); };
  RadioButton2.OnClick = [this](Component* s) { RadioButton2Click(s); };
  RadioButton3.OnClick = [this](Component* s) { RadioButton3Click(s); };
  RadioButton4.OnClick = [this](Component* s) { RadioButton4Click(s); };

  GroupBox2.SetBounds(24, 472, 217, 65);
  GroupBox2.TabOrder = 4;
  Minutes.SetBounds(24, 16, 37, 13);
  Label2.SetBounds(40, 40, 6, 13);
  Seconds.SetBounds(80, 16, 42, 13);
  Label4.SetBounds(96, 40, 6, 13);
  Thousandths.SetBounds(144, 16, 59, 13);
  Label6.SetBounds(168, 40, 6, 13);

  GroupBox3.SetBounds(256, 472, 145, 65);
  GroupBox3.TabOrder = 5;
  MinLabel.SetBounds(40, 40, 45, 13);
  SecLabel.SetBounds(96, 40, 45, 13);
  LSec.SetBounds(80, 16, 42, 13);
  LMin.SetBounds(24, 16, 37, 13);

  MainMenu1.Items = {&File1, &Help1};
  // N3 and N2 are "-" items separating Open and Close from Save As, and Save As from Exit.
  File1.Items = {&Open1, &Close1, &N3, &SaveAs1, &N2, &Exit1};
  Help1.Items = {&About1};
  Open1.OnClick = [this](Component* s) { Open1Click(s); };
  Close1.OnClick = [this](Component* s) { Close1Click(s); };
  SaveAs1.OnClick = [this](Component* s) { SaveAs1Click(s); };
  Exit1.OnClick = [this](Component* s) { Exit1Click(s); };
  About1.OnClick = [this](Component* s) { About1Click(s); };

  OpenDialog1.Filter = "Quentral(tm) Files *.qtr|*.qtr|All Files|*.*";
  SaveDialog1.Filter = "Quintral Files *.qtr|*.qtr";
  // The dialog is given WithQtrExtension, the same function SaveAs1Click applies to the name the
  // dialog returns.
  SaveDialog1.SavedName = recording::WithQtrExtension;

  // What a screen reader announces. Controls without a name are announced by their captions.
  PB1.AccessibleName = "Recording frame";
  PB1.AccessibleDescription = "The signal of the open recording, one frame at a time, inside a border.";
  // The paint box's announced state is taken from the three time index values and the time per
  // frame group.
  PB1.AccessibleStateFrom = {&Label2, &Label4, &Label6, &GroupBox1};
  ScrollBar1.AccessibleName = "Position in the recording";
  ScrollBar1.AccessibleDescription =
      "Steps through the recording: an arrow by about one frame, the trough by about three frames; "
      "a released thumb shows the frame at its place.";
  RichEdit1.AccessibleName = "Title line or message";
  RichEdit1.AccessibleDescription = "The title line of the open recording, or why a file could not be opened or saved.";
  StatusBar1.AccessibleName = "File in use";
  StatusBar1.AccessibleDescription = "The name of the recording the window shows or last tried to open.";
  GroupBox1.AccessibleDescription = "How much of the recording one frame covers.";
  // Each time per frame button says what its caption says: "One frame covers 2 seconds of ...".
  platform::RadioButton* const timeButtons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
  // Each description uses its row's caption in lower case, so "0.131 Second" gives "One frame
  // covers 0.131 second of the recording."; the cast to unsigned char keeps std::tolower defined
  // for bytes above 127.
  for (std::size_t i = 0; i < std::size(timeButtons); ++i) {
    std::string caption(TimesPerFrame[i].Caption);
    for (char& c : caption) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    timeButtons[i]->AccessibleDescription = "One frame covers " + caption + " of the recording.";
  }
  GroupBox2.AccessibleDescription = "Where the frame on screen starts, from the start of the recording.";
  Minutes.AccessibleDescription = "Heading of the time index minutes.";
  Seconds.AccessibleDescription = "Heading of the time index seconds.";
  Thousandths.AccessibleDescription = "Heading of the time index milliseconds.";
  Label2.AccessibleName = "Time index minutes";
  Label2.AccessibleDescription = "Whole minutes from the start of the recording to the frame on screen.";
  Label4.AccessibleName = "Time index seconds";
  Label4.AccessibleDescription = "Seconds after the whole minutes of the time index.";
  Label6.AccessibleName = "Time index milliseconds";
  Label6.AccessibleDescription = "Milliseconds after the whole seconds of the time index.";
  GroupBox3.AccessibleDescription = "The length of the recording's sample data.";
  LMin.AccessibleDescription = "Heading of the record length estimate minutes.";
  LSec.AccessibleDescription = "Heading of the record length estimate seconds.";
  MinLabel.AccessibleName = "Record length estimate minutes";
  MinLabel.AccessibleDescription = "Whole minutes of the recording's length.";
  SecLabel.AccessibleName = "Record length estimate seconds";
  SecLabel.AccessibleDescription = "Seconds after the whole minutes of the recording's length.";
}

// Sets all five value labels, both time index and record length, to "0"; State's own length fields
// are reset separately by OpenChosenFile.
void TCalvora::ResetTimeIndexAndLength() {
  for (platform::Label* label : {&Label2, &Label4, &Label6, &MinLabel, &SecLabel}) label->SetCaption("0");
}

// Reached through the viewer interface while navigating; minutes, seconds and milliseconds go to
// Label2, Label4 and Label6.
void TCalvora::ShowTimeIndex(const recording::TimeIndex& index) {
  Label2.SetCaption(std::to_string(index.Minutes));
  Label4.SetCaption(std::to_string(index.Seconds));
  Label6.SetCaption(std::to_string(index.Milliseconds));
}

// Returns with nothing changed when RunOpenDialog returns false.
void TCalvora::Open1Click(Component*) {
  if (!RunOpenDialog(OpenDialog1)) return;
  OpenChosenFile(OpenDialog1.FileName);
}

void TCalvora::OpenFile(const std::string& fileName) {
  PrepareScrollBarForOpen();
  OpenChosenFile(fileName);
}

// Labels and State's length are zeroed before the open, so a missing or rejected file shows "0"
// rather than the previous recording's values.
void TCalvora::OpenChosenFile(const std::string& fileName) {
  ResetTimeIndexAndLength();
  State.LengthMinutes = 0;
  State.LengthSeconds = 0;
  ResetForNewRecording(State, RichEdit1, fileName);

  // OpenRecording is given this form as the viewer and ReadChunk, 8802 for Calvora; the switch
  // below handles each of its four outcomes.
  const recording::OpenResult opened = recording::OpenRecording(State, *this, ReadChunk);
  StatusBar1.SetSimpleText(State.FileName);  // whether or not the open succeeded
  switch (opened.Outcome) {
    // Both failures put their own message on the first line of the rich edit and leave the length
    // labels at "0".
    case OpenOutcome::CannotOpen:
      RichEdit1.InsertLine(0, recording::CannotOpenFileMessage);
      return;
    case OpenOutcome::Rejected:
      RichEdit1.InsertLine(0, recording::NotValidFileMessage);
      return;  // MinLabel and SecLabel show "0"
    // With or without a frame, an opened file shows the length OpenRecording stored in State and
    // the recording's title.
    case OpenOutcome::OpenedWithoutFrame:
    case OpenOutcome::OpenedWithFrame:
      MinLabel.SetCaption(std::to_string(State.LengthMinutes));
      SecLabel.SetCaption(std::to_string(State.LengthSeconds));
      RichEdit1.InsertLine(0, opened.Title);
      return;
  }
}

// The paint box is cleared and only the border redrawn; the status bar keeps showing the last file
// name.
void TCalvora::Close1Click(Component*) {
  recording::CloseRecording(State);
  ClearPaintBox();
  recording::DrawFrameBorder(*this, State);
  ResetTimeIndexAndLength();
}

void TCalvora::Exit1Click(Component*) {
  // The open recording is closed when the program ends.
  platform::Application().Terminate();
}

// Does nothing before CreateForms has made the about box or after it has been destroyed.
void TCalvora::About1Click(Component*) {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

// Cancelling the dialog writes nothing and leaves the open recording as it was.
void TCalvora::SaveAs1Click(Component*) {
  if (!SaveDialog1.Execute()) return;
  const std::string newName = recording::WithQtrExtension(SaveDialog1.FileName);

  if (State.File != nullptr) {
    // The open recording's own file (by identity, not by name) is never written over itself:
    // the command goes on as after a copy. With no recording open nothing is written at all.
    const bool copied = recording::IsSameFile(State.File, newName) ||
                        recording::CopyRecording(State.File, newName) == recording::CopyResult::Copied;
    // On a copy, or when the target is the same file, the window switches to the new name: the
    // status bar shows it and the recording reopened below is the one under it.
    if (copied) {
      StatusBar1.SetSimpleText(newName);
      recording::CloseRecording(State);
      State.FileName = newName;
    } else {
      // On a failed copy the message is inserted first and the old file reopened below, so the
      // window goes on showing the same recording.
      RichEdit1.InsertLine(0, CannotSaveFile);
      recording::CloseRecording(State);  // reopened below under the unchanged FileName
    }
  }

  // Runs whether or not a recording was open: the paint box is cleared and the border drawn, then
  // State.FileName is opened; if that open fails, only the border remains.
  ClearPaintBox();
  recording::DrawFrameBorder(*this, State);
  State.File = recording::RecordingStream::Open(State.FileName);
  if (State.File == nullptr) return;
  // Rendering starts at the first data byte: FrameStart is reset to DataStart and the stream is
  // sought there.
  State.FrameStart = State.DataStart;
  std::fseek(State.File, State.FrameStart, SEEK_SET);
  // The lambda captures this, so it seeks to whatever State.File and State.FrameStart hold when
  // RenderFrame calls it, not when it is made.
  auto backToFrameStart = [this] { std::fseek(State.File, State.FrameStart, SEEK_SET); };
  recording::RenderFrame(State, *this, ReadChunk, backToFrameStart);
}

void TCalvora::ScrollBar1Scroll(Component*, platform::ScrollCode ScrollCode, int32_t&) {
  recording::NavigationScroll(State, *this, Profile, ScrollCode);
}

void TCalvora::ScrollBar1Change(Component*) { recording::NavigationChange(State, *this, Profile); }

// The four time per frame buttons run one procedure with the ColumnStep of their row.
void TCalvora::RadioButton1Click(Component*) { recording::ChooseTimePerFrame(State, *this, Profile, TimesPerFrame[0].ColumnStep); }
void TCalvora::RadioButton2Click(Component*) { recording::ChooseTimePerFrame(State, *this, Profile, TimesPerFrame[1].ColumnStep); }
void TCalvora::RadioButton3Click(Component*) { recording::ChooseTimePerFrame(State, *this, Profile, TimesPerFrame[2].ColumnStep); }
void TCalvora::RadioButton4Click(Component*) { recording::ChooseTimePerFrame(State, *this, Profile, TimesPerFrame[3].ColumnStep); }

// The globals are set from the forms CreateForm returns, main form first, and each is cleared by
// its own form's destructor.
TCalvora& CreateForms() {
  platform::TApplication& app = platform::Application();
  Calvora = &app.CreateForm<TCalvora>();
  AboutBox = &app.CreateForm<TAboutBox>();
  return *Calvora;
}

// ValueLabels lists Label2, Label4, Label6, then MinLabel and SecLabel, the order
// ResetTimeIndexAndLength uses; TimeButtons follow the rows of TimesPerFrame.
platform::MainFormView CreateProgramForms() {
  TCalvora& f = CreateForms();
  return {.MainForm = &f, .State = &f.State, .Viewer = &f, .Open = &f.Open1, .Close = &f.Close1,
          .SaveAs = &f.SaveAs1, .About = &f.About1, .Exit = &f.Exit1, .ScrollBar = &f.ScrollBar1,
          .PaintBox = &f.PB1, .RichEdit = &f.RichEdit1, .StatusBar = &f.StatusBar1,
          .ValueLabels = {&f.Label2, &f.Label4, &f.Label6, &f.MinLabel, &f.SecLabel},
          .TimeButtons = {&f.RadioButton1, &f.RadioButton2, &f.RadioButton3, &f.RadioButton4}};
}

// Does nothing when the main form has not been created yet or has already been destroyed.
void OpenNamedFile(const std::string& fileName) {
  if (Calvora != nullptr) Calvora->OpenFile(fileName);
}

int ProgramEntry() {
  return platform::RunApplication([] { CreateForms(); });
}

}  // namespace calvora
