/*
 * Implements ViewerFormBinding: frame rendering and navigation draw and scroll through these
 * overrides on the form's paint box and scroll bar, while File > Open calls RunOpenDialog and,
 * once a name is chosen, ResetForNewRecording.
 */
#include "platform/ViewerFormBinding.h"

#include "recording/FrameRenderer.h"

namespace platform {

bool ViewerFormBinding::RunOpenDialog(OpenDialog& dialog) {
  PrepareScrollBarForOpen();
  return dialog.Execute();
}

void ViewerFormBinding::PrepareScrollBarForOpen() {
  scrollBar_.SetMin(0);
  scrollBar_.LargeChange = 0;
  scrollBar_.SmallChange = 0;
}

void ViewerFormBinding::ResetForNewRecording(recording::ViewerState& state, RichEdit& text, const std::string& fileName) {
  recording::CloseRecording(state);
  // The saved position is zeroed along with the thumb, so the new recording starts at 0.
  state.SavedScrollPosition = 0;
  scrollBar_.SetPosition(0);
  text.Clear();
  // Set before DrawFrameBorder so that the border it draws comes out black.
  paintBox_.Canvas.PenColor = clBlack;
  recording::DrawFrameBorder(*this, state);
  state.FileName = fileName;
}

// Uses the form's client rectangle rather than the paint box's own bounds.
void ViewerFormBinding::ClearPaintBox() { paintBox_.Canvas.FillRect(form_.GetClientRect()); }

void ViewerFormBinding::DrawPolyline(std::span<const Point> points) { paintBox_.Canvas.Polyline(points); }

int32_t ViewerFormBinding::ScrollPosition() const { return scrollBar_.Position(); }

int32_t ViewerFormBinding::ScrollMax() const { return scrollBar_.Max(); }

void ViewerFormBinding::SetScrollPosition(int32_t position) { scrollBar_.SetPosition(position); }

}  // namespace platform
