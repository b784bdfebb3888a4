// Initial values of ViewerState and the start-up computation of the frame border.
#include "recording/ViewerState.h"

#include "recording/RecordingFormat.h"

namespace recording {

// Only ColumnStep is taken from the caller; every other field keeps the default declared in
// ViewerFields.
ViewerState MakeViewerState(int32_t initialColumnStep) {
  ViewerState state;
  state.ColumnStep = initialColumnStep;
  return state;
}

// With the default constants (left 2, top 10, width 575, height 404) the eleven points run (2,10)
// (2,212) (-2,212) (2,212) (2,414) (577,414) (577,212) (581,212) (577,212) (577,10) (2,10). That
// is a closed outline going down the left side, across the bottom, up the right side and back
// along the top.
BorderCoordinates ComputeBorderCoordinates(const ViewerState& s) {
  const auto bl = static_cast<int16_t>(s.BorderLeft);
  const auto bt = static_cast<int16_t>(s.BorderTop);
  const auto right = static_cast<int16_t>(s.BorderLeft + s.BorderWidth);
  const auto bottom = static_cast<int16_t>(s.BorderTop + s.BorderHeight);
  const auto mid = static_cast<int16_t>(s.BorderTop + s.BorderHeight / 2);
  BorderCoordinates c;
  c.x = {bl, bl, static_cast<int16_t>(bl - 4), bl, bl, right, right, static_cast<int16_t>(right + 4), right, right, bl};
  c.y = {bt, mid, mid, mid, bottom, bottom, mid, mid, mid, bt, bt};
  return c;
}

// Copies entry by entry, so Border and both coordinate arrays must keep the same length of 11.
void FillFrameBorder(ViewerState& state, const BorderCoordinates& c) {
  for (std::size_t i = 0; i < state.Border.size(); ++i) state.Border[i] = {c.x[i], c.y[i]};
}

void CloseRecording(ViewerState& state) {
  state.File.Close();
}

}  // namespace recording
