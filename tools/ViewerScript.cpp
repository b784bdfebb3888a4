// viewer-script's engine: parsing, the headless session and the JSON trace.
#include "tools/ViewerScript.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "platform/Application.h"
#include "platform/Headless.h"
#include "programs/ProgramRegistry.h"

namespace viewer_script {
namespace {

using platform::ScrollCode;

// A line of only whitespace becomes empty. The trimmed set includes '\r', so scripts with CRLF
// line ends parse like LF ones.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

// A whole decimal integer, saturated at the 64-bit range; nothing when malformed.
std::optional<int64_t> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // One optional leading sign is allowed; a lone "+" or "-" is rejected on the next line.
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  // Any other character, such as a blank, '.', or the 'x' in "3x", rejects the text, so strtoll
  // only ever sees sign and digits.
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
  errno = 0;
  // strtoll clamps out-of-range values to LLONG_MIN or LLONG_MAX, so "-99999999999999999999" gives
  // INT64_MIN and "+12" gives 12.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);  // saturates on overflow
  return static_cast<int64_t>(value);
}

// --- JSON ---------------------------------------------------------------------------------

// Text of the viewer is single-byte; JSON carries it as UTF-8 decoded from Latin-1.
std::string JsonString(const std::string& bytes) {
  // Each byte is treated as a Latin-1 code point.
  std::string out = "\"";
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else {
          // Bytes 0x80..0xFF need two UTF-8 bytes. c >> 6 is 2 or 3, giving a lead of 0xC2 or
          // 0xC3, and the low six bits go into the continuation byte.
          out.push_back(static_cast<char>(0xC0 | (c >> 6)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
  }
  return out + "\"";
}

std::string JsonColor(platform::Color color) {
  char buf[8];
  // Only the low 24 bits are kept, written as six lowercase hex digits, so black is "#000000"
  // whatever the top byte holds.
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(color & 0xFFFFFF));
  return JsonString(buf);
}

std::string JsonCanvas(const std::vector<platform::CanvasOp>& ops) {
  std::string out = "[";
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const platform::CanvasOp& op = ops[i];
    if (i > 0) out += ",";
    // A fill carries only a color; every other kind is written as a polyline with its [x,y] points
    // in order.
    if (op.Op == platform::CanvasOp::Kind::Fill) {
      out += "{\"op\":\"fill\",\"color\":" + JsonColor(op.Color) + "}";
      continue;
    }
    out += "{\"op\":\"polyline\",\"color\":" + JsonColor(op.Color) + ",\"points\":[";
    for (std::size_t k = 0; k < op.Points.size(); ++k) {
      if (k > 0) out += ",";
      out += '[';
      out += std::to_string(op.Points[k].x);
      out += ',';
      out += std::to_string(op.Points[k].y);
      out += ']';
    }
    out += "]}";
  }
  return out + "]";
}

// --- The programs as a script sees them ----------------------------------------------------

using platform::MainFormView;

// Plays a script line as a user would. An answer is queued for any dialog a button opens before
// that button is clicked, and the scroll bar gets the same calls a mouse would make.
class HeadlessSession : public Session {
 public:
  // canvas_ is declared before forms_, so it is built first and destroyed last. forms_ precedes
  // peer_ and view_, which refer into it.
  explicit HeadlessSession(const ProgramTraits& program) : forms_(program), peer_(forms_.Peer()), view_(forms_.View()) {
    view_.PaintBox->Canvas.Sink = &canvas_;
    // Take empties the recorder, so the drawing done while the forms were created never reaches
    // the first snapshot.
    canvas_.Take();
  }

  bool Exited() const override { return exited_; }

  Snapshot Perform(const Action& a) override {
    using K = Action::Kind;
    switch (a.What) {
      case K::Open: peer_.DialogAnswers.push_back(a.Path); view_.Open->Click(); break;
      // A null answer makes the file dialog act as cancelled.
      case K::OpenCancel: peer_.DialogAnswers.push_back(std::nullopt); view_.Open->Click(); break;
      case K::Close: view_.Close->Click(); break;
      case K::SaveAs: peer_.DialogAnswers.push_back(a.Path); view_.SaveAs->Click(); break;
      case K::SaveAsCancel: peer_.DialogAnswers.push_back(std::nullopt); view_.SaveAs->Click(); break;
      // ParseScript has already limited Number to 1..size, so the zero-based index is in range.
      case K::Time: view_.TimeButtons.at(static_cast<std::size_t>(a.Number - 1))->Click(); break;
      case K::Scroll:
        // An arrow, page or Home/End code followed by EndScroll matches a press and release. Codes
        // 4 and 5 are thumb codes and only arrive through Track and Release.
        view_.ScrollBar->Scroll(static_cast<ScrollCode>(a.Number));
        view_.ScrollBar->EndScroll();
        break;
      case K::Drag: view_.ScrollBar->Track(ClampToBar(a.Number)); break;
      case K::Release: view_.ScrollBar->Release(ClampToBar(a.Number)); break;
      case K::About: view_.About->Click(); break;
      // The flag is set after the click, so this action's snapshot is still captured and emitted
      // before RunScript stops.
      case K::Exit: view_.Exit->Click(); exited_ = true; break;
    }
    // An answer no dialog consumed is dropped here, so it cannot answer a dialog opened by a later
    // action.
    peer_.DialogAnswers.clear();
    return Capture(a);
  }

 private:
  int32_t ClampToBar(int64_t position) const {
    const int64_t lo = view_.ScrollBar->Min();
    const int64_t hi = view_.ScrollBar->Max();
    // The value is clamped in 64 bits before narrowing. 4,294,967,296 becomes Max rather than
    // wrapping to 0.
    return static_cast<int32_t>(position < lo ? lo : position > hi ? hi : position);
  }

  Snapshot Capture(const Action& a) {
    Snapshot snap;
    snap.Action = a.Text;
    // Take hands over the operations recorded since the previous Take, which is why each snapshot
    // holds only its own action's drawing.
    snap.Canvas = canvas_.Take();
    snap.Rich = view_.RichEdit->Lines();
    snap.Status = view_.StatusBar->SimpleText();
    snap.Thumb = view_.ScrollBar->Position();
    for (platform::Label* label : view_.ValueLabels) snap.Labels.emplace_back(label->Name, label->Caption());
    // If several buttons were checked the last one would win. With none checked, Checked stays
    // empty and ToJson leaves the key out.
    for (std::size_t i = 0; i < view_.TimeButtons.size(); ++i)
      if (view_.TimeButtons[i]->Checked()) snap.Checked = static_cast<int>(i + 1);
    const recording::ViewerState& s = *view_.State;
    snap.Open = s.File != nullptr;
    // ftell is only called while a stream is open; otherwise Pos stays empty and prints as null.
    if (snap.Open) snap.Pos = std::ftell(s.File);
    snap.State = s;
    return snap;
  }

  platform::CanvasRecorder canvas_;  // outlives the forms that draw on it
  platform::HeadlessProgram forms_;
  platform::HeadlessPeer& peer_;
  const MainFormView& view_;
  bool exited_ = false;
};

}  // namespace

std::string ToJson(const Snapshot& snap) {
  const recording::ViewerFields& s = snap.State;
  std::ostringstream out;
  out << "{\"action\":" << JsonString(snap.Action) << ",\"canvas\":" << JsonCanvas(snap.Canvas) << ",\"rich\":[";
  for (std::size_t i = 0; i < snap.Rich.size(); ++i) out << (i > 0 ? "," : "") << JsonString(snap.Rich[i]);
  out << "],\"status\":" << JsonString(snap.Status) << ",\"thumb\":" << snap.Thumb << ",\"labels\":{";
  for (std::size_t i = 0; i < snap.Labels.size(); ++i)
    out << (i > 0 ? "," : "") << JsonString(snap.Labels[i].first) << ":" << JsonString(snap.Labels[i].second);
  out << "}";
  // The key is omitted when no button is checked, which makes the set of JSON keys depend on the
  // program.
  if (snap.Checked) out << ",\"checked\":" << *snap.Checked;
  out << ",\"state\":{\"open\":" << (snap.Open ? "true" : "false") << ",\"pos\":";
  if (snap.Pos)
    out << *snap.Pos;
  else
    out << "null";
  // The field order is fixed and matches the golden trace in the tests, so reordering changes
  // every expected line.
  out << ",\"FileSize\":" << s.FileSize << ",\"CurrentOffset\":" << s.CurrentOffset << ",\"FrameStart\":" << s.FrameStart
      << ",\"DataEnd\":" << s.DataEnd << ",\"DataStart\":" << s.DataStart << ",\"FrameSpan\":" << s.FrameSpan
      << ",\"ColumnStep\":" << s.ColumnStep << ",\"SavedScrollPosition\":" << s.SavedScrollPosition
      << ",\"ScrollPending\":" << (s.ScrollPending ? "true" : "false") << ",\"FileName\":" << JsonString(s.FileName)
      << "}}";
  return out.str();
}

const ProgramTraits* FindProgram(const std::string& name) { return programs::FindProgram(name); }

ParsedScript ParseScript(const std::string& text, const ProgramTraits& program) {
  ParsedScript parsed;
  std::istringstream in(text);
  std::string raw;
  // Every raw line is counted, including blank and comment lines, so errors name the line as it
  // appears in the file.
  int lineNo = 0;
  auto fail = [&](std::string why) {
    parsed.Error = ScriptError{lineNo, std::move(why)};
    // Clearing here means a rejected script returns no actions, even the valid ones before the bad
    // line.
    parsed.Actions.clear();
    return parsed;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // The word ends at the first blank or tab; if there is neither, the whole line is the word and
    // rest is empty.
    const auto space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    const std::string arg = Trim(rest);
    Action a;
    a.Text = line;
    using K = Action::Kind;
    // The kind is recorded first; the return value only says whether the action had no argument.
    auto needsNothing = [&](K kind) -> bool {
      a.What = kind;
      return arg.empty();
    };
    // Returns an error message, or nothing after storing the parsed number in a.Number.
    auto needsNumber = [&](K kind, const char* what) -> std::optional<std::string> {
      a.What = kind;
      if (arg.empty()) return std::string("'") + word + "' needs " + what;
      const auto n = ParseInteger(arg);
      if (!n) return std::string("'") + arg + "' is not a whole number";
      a.Number = *n;
      return std::nullopt;
    };
    if (word == "open" || word == "saveas") {
      // A program without save-as fails on this check before the path is looked at.
      if (word == "saveas" && !program.HasSaveAs) return fail(std::string(program.Name) + " has no 'saveas'");
      a.What = word == "open" ? K::Open : K::SaveAs;
      if (arg.empty()) return fail("'" + word + "' needs a path");
      // arg only serves to reject a path of blanks. Path takes rest, so a blank inside the path
      // and any blanks after the first separator stay part of it.
      a.Path = rest;  // the rest of the line, verbatim
    } else if (word == "open-cancel") {
      if (!needsNothing(K::OpenCancel)) return fail("'open-cancel' takes no argument");
    } else if (word == "saveas-cancel") {
      if (!program.HasSaveAs) return fail(std::string(program.Name) + " has no 'saveas-cancel'");
      if (!needsNothing(K::SaveAsCancel)) return fail("'saveas-cancel' takes no argument");
    } else if (word == "close") {
      if (!program.HasClose) return fail(std::string(program.Name) + " has no 'close'");
      if (!needsNothing(K::Close)) return fail("'close' takes no argument");
    } else if (word == "about") {
      if (!needsNothing(K::About)) return fail("'about' takes no argument");
    } else if (word == "exit") {
      if (!needsNothing(K::Exit)) return fail("'exit' takes no argument");
    } else if (word == "time") {
      if (!program.HasTimeChoice()) return fail(std::string(program.Name) + " has no 'time'");
      const std::string buttons = "a button 1 to " + std::to_string(program.TimesPerFrame.size());
      if (auto why = needsNumber(K::Time, buttons.c_str())) return fail(*why);
      if (a.Number < 1 || a.Number > static_cast<int64_t>(program.TimesPerFrame.size())) {
        std::string why = "time " + arg;
        why += " is not ";
        why += buttons;
        return fail(why);
      }
    } else if (word == "scroll") {
      if (auto why = needsNumber(K::Scroll, "a scroll code")) return fail(*why);
      // Only 0, 1, 2, 3, 6 and 7 pass; 4 and 5 are thumb codes, which come through drag and
      // release.
      if (a.Number < 0 || a.Number > 7 || a.Number == 4 || a.Number == 5)
        return fail("scroll code " + arg + " is not one of 0, 1, 2, 3, 6, 7");
    } else if (word == "drag") {
      // Drag and release take any 64-bit integer; clamping to the bar happens when the action is
      // performed.
      if (auto why = needsNumber(K::Drag, "a position")) return fail(*why);
    } else if (word == "release") {
      if (auto why = needsNumber(K::Release, "a position")) return fail(*why);
    } else {
      // Words are compared case-sensitively, so "Open" fails here.
      return fail("unknown action '" + word + "'");
    }
    parsed.Actions.push_back(std::move(a));
  }
  return parsed;
}

std::unique_ptr<Session> StartSession(const ProgramTraits& program) { return std::make_unique<HeadlessSession>(program); }

int RunScript(const std::string& text, const ProgramTraits& program, const std::function<void(const std::string&)>& emit,
              std::string* error) {
  // The whole text is parsed and checked before any session exists, so a bad line anywhere runs
  // nothing.
  const ParsedScript parsed = ParseScript(text, program);
  if (parsed.Error) {
    if (error != nullptr) *error = "line " + std::to_string(parsed.Error->Line) + ": " + parsed.Error->Why;
    return 2;
  }
  std::unique_ptr<Session> session = StartSession(program);
  for (const Action& a : parsed.Actions) {
    emit(ToJson(session->Perform(a)));
    // After exit the loop stops, so later lines are checked by ParseScript but never performed or
    // emitted.
    if (session->Exited()) break;
  }
  return 0;
}

}  // namespace viewer_script
