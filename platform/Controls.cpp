// Models of the controls: property changes notify the realisation's peer; user actions run
// the bound handlers through Dispatch.
#include "platform/Controls.h"

#include <algorithm>

#include "platform/Application.h"

namespace platform {

Control::Control(std::string name, ControlKind kind, Control* parent)
    : Component(std::move(name)), Kind(kind), Parent(parent) {
  // Registration in construction order is what Form::AllControls and the radio-button grouping
  // walk.
  if (parent != nullptr) parent->Children.push_back(this);
}

void Control::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
  // One notification after all four fields are set, so a peer never sees a half-updated rectangle.
  Changed();
}

void Control::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed();
}

Color Control::GetColor() const {
  // Recursive: a chain of ParentColor controls resolves to the first ancestor without it, and a
  // Form clears ParentColor in its constructor, so the chain stops at the form at the latest.
  if (ParentColor && Parent != nullptr) return Parent->GetColor();
  return color_;
}

void Control::SetColor(Color color) {
  color_ = color;
  // An explicit colour detaches the control from its parent's colour from then on.
  ParentColor = false;
  Changed();
}

void Control::Changed() {
  // With no peer attached the change is silent; the model still holds the new values.
  if (Peer != nullptr) Peer->ModelChanged();
}

void Canvas::FillRect(const Rect& rect) {
  // Without a sink nothing is drawn or recorded.
  if (Sink != nullptr) Sink->FillRect(rect, BrushColor);
}

void Canvas::Polyline(std::span<const Point> points) {
  if (Sink != nullptr) Sink->Polyline(points, PenColor);
}

PaintBox::PaintBox(std::string name, Control* parent) : Control(std::move(name), ControlKind::PaintBox, parent) {
  // The brush is a snapshot of the inherited colour at construction; afterwards only SetColor
  // updates it.
  Canvas.BrushColor = GetColor();
}

void PaintBox::SetColor(Color color) {
  Control::SetColor(color);
  Canvas.BrushColor = color;
}

// --- Scroll bar ----------------------------------------------------------------------------

ScrollBar::ScrollBar(std::string name, Control* parent) : Control(std::move(name), ControlKind::ScrollBar, parent) {}

// The upper bound is max(min_, max_), so std::clamp never receives hi below lo; e.g. min 10, max 5
// clamps every value to 10.
int32_t ScrollBar::Clamp(int32_t value) const { return std::clamp(value, min_, std::max(min_, max_)); }

void ScrollBar::SetMin(int32_t value) {
  min_ = value;
  // Raising Min past Max drags Max along; the re-clamp may move the position and fire OnChange
  // before this bar's own Changed, e.g. min 0, max 100, position 50, SetMin(80) moves the position
  // to 80.
  if (max_ < min_) max_ = min_;
  SetPosition(position_);
  Changed();
}

void ScrollBar::SetMax(int32_t value) {
  max_ = value;
  // Lowering Max below Min drags Min down; e.g. min 20, max 100, position 50, SetMax(10) makes min
  // 10 and the position 10.
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
  Changed();
}

void ScrollBar::SetPosition(int32_t value) {
  const int32_t position = Clamp(value);
  // This early return is why setting the current position raises neither Changed nor OnChange.
  if (position == position_) return;
  position_ = position;
  Changed();
  // The peer is told before OnChange runs, so a handler reading the bar sees the new position.
  if (OnChange) OnChange(this);
}

void ScrollBar::Perform(ScrollCode code, int32_t proposed) {
  // OnScroll receives the clamped proposal by reference and may rewrite it; SetPosition clamps the
  // rewritten value again.
  int32_t pos = Clamp(proposed);
  if (OnScroll) OnScroll(this, code, pos);
  SetPosition(pos);
}

void ScrollBar::Scroll(ScrollCode code) {
  Dispatch([&] {
    // The proposed position uses the 64-bit sum: a position near the end of the range plus a
    // change cannot wrap.
    const int64_t p = position_;
    int64_t proposed = p;
    switch (code) {
      case ScrollCode::LineUp: proposed = p - SmallChange; break;
      case ScrollCode::LineDown: proposed = p + SmallChange; break;
      case ScrollCode::PageUp: proposed = p - LargeChange; break;
      case ScrollCode::PageDown: proposed = p + LargeChange; break;
      case ScrollCode::Top: proposed = min_; break;
      case ScrollCode::Bottom: proposed = max_; break;
      default: break;
    }
    // Example: position 95, max 100, LargeChange 10, PageDown proposes 105, clamped to 100 before
    // Perform; unlisted codes propose the current position.
    Perform(code, static_cast<int32_t>(std::clamp<int64_t>(proposed, min_, std::max(min_, max_))));
  });
}

void ScrollBar::EndScroll() {
  // Proposes the current position, so unless OnScroll rewrites it SetPosition raises nothing.
  Dispatch([&] { Perform(ScrollCode::EndScroll, position_); });
}

void ScrollBar::Track(int32_t position) {
  Dispatch([&] { Perform(ScrollCode::Track, position); });
}

void ScrollBar::Release(int32_t position) {
  Dispatch([&] {
    // A drag end is reported twice: Position with the dropped value, then EndScroll with the
    // position that produced, which OnScroll may have altered.
    Perform(ScrollCode::Position, position);
    Perform(ScrollCode::EndScroll, position_);
  });
}

// --- Text controls ---------------------------------------------------------------------------

Label::Label(std::string name, Control* parent, std::string caption) : Control(std::move(name), ControlKind::Label, parent) {
  SetCaption(std::move(caption));
}

RichEdit::RichEdit(std::string name, Control* parent) : Control(std::move(name), ControlKind::RichEdit, parent) {}

void RichEdit::Clear() {
  lines_.clear();
  Changed();
}

void RichEdit::InsertLine(std::size_t index, std::string line) {
  // An index past the end appends instead of failing; e.g. index 7 into 3 lines inserts at 3.
  index = std::min(index, lines_.size());
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  Changed();
}

void RichEdit::UserEdit(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Changed();
}

StatusBar::StatusBar(std::string name, Control* parent) : Control(std::move(name), ControlKind::StatusBar, parent) {}

void StatusBar::SetSimpleText(std::string text) {
  simpleText_ = std::move(text);
  Changed();
}

GroupBox::GroupBox(std::string name, Control* parent, std::string caption)
    : Control(std::move(name), ControlKind::GroupBox, parent) {
  SetCaption(std::move(caption));
}

RadioButton::RadioButton(std::string name, Control* parent, std::string caption)
    : Control(std::move(name), ControlKind::RadioButton, parent) {
  SetCaption(std::move(caption));
}

void RadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (checked && Parent != nullptr) {
    // Every other radio button under the same parent is set false; those already unchecked return
    // early, and unchecking never runs their OnClick.
    for (Control* sibling : Parent->Children)
      if (sibling != this && sibling->Kind == ControlKind::RadioButton) static_cast<RadioButton*>(sibling)->SetChecked(false);
  }
  Changed();
  // OnClick runs only on becoming checked, after the siblings and the peer are updated.
  if (checked && OnClick) OnClick(this);
}

void RadioButton::Click() {
  Dispatch([&] { SetChecked(true); });
}

Panel::Panel(std::string name, Control* parent) : Control(std::move(name), ControlKind::Panel, parent) {}

Image::Image(std::string name, Control* parent) : Control(std::move(name), ControlKind::Image, parent) {}

Button::Button(std::string name, Control* parent, std::string caption) : Control(std::move(name), ControlKind::Button, parent) {
  SetCaption(std::move(caption));
}

void Button::Click() {
  Dispatch([&] {
    if (OnClick) OnClick(this);
    Control* top = this;
    while (top->Parent != nullptr) top = top->Parent;
    if (ModalResult != mrNone && top->Kind == ControlKind::Form) static_cast<Form*>(top)->ModalResult = ModalResult;
  });
}

// --- Menus and dialogs --------------------------------------------------------------------

MenuItem::MenuItem(std::string name, std::string caption, platform::ShortCut shortCut)
    : Component(std::move(name)), Caption(std::move(caption)), ShortCut(shortCut) {}

void MenuItem::Click() {
  Dispatch([&] {
    if (OnClick) OnClick(this);
  });
}

bool FileDialog::Execute() {
  std::optional<std::string> chosen = Application().Peer().ExecuteFileDialog(*this);
  // A cancelled dialog leaves FileName as it was.
  if (!chosen) return false;
  FileName = std::move(*chosen);
  return true;
}

// --- Forms ---------------------------------------------------------------------------------

Form::Form(std::string name) : Control(std::move(name), ControlKind::Form, nullptr) { ParentColor = false; }

int32_t Form::ShowModal() {
  // Cleared before the peer shows the form, so a result from an earlier showing does not carry
  // over.
  ModalResult = mrNone;
  return Application().Peer().ShowModal(*this);
}

std::vector<Control*> Form::AllControls() {
  std::vector<Control*> all;
  // Children go onto the stack reversed so they pop in design order, giving a pre-order walk that
  // excludes the form itself; e.g. children A(B, C) and D yield A, B, C, D.
  std::vector<Control*> pending(Children.rbegin(), Children.rend());
  while (!pending.empty()) {
    Control* c = pending.back();
    pending.pop_back();
    all.push_back(c);
    pending.insert(pending.end(), c->Children.rbegin(), c->Children.rend());
  }
  return all;
}

Control* Form::FindControl(const std::string& name) {
  // Linear search in that pre-order; with duplicate names the first found wins, and nullptr means
  // no match.
  for (Control* c : AllControls())
    if (c->Name == name) return c;
  return nullptr;
}

void Dispatch(const std::function<void()>& handler) {
  try {
    // Both catch arms report and return without rethrowing; an exception not derived from
    // std::exception is reported with a fixed message.
    handler();
  } catch (const std::exception& e) {
    Application().ShowException(e);
  } catch (...) {
    Application().ShowException(std::string("Unknown exception."));
  }
}

}  // namespace platform
