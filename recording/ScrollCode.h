// The scroll bar's event codes, as its OnScroll event reports them and the navigation acts on
// them: the control layer raises them, the shared navigation procedures read them.
#pragma once

#include <cstdint>

namespace recording {

enum class ScrollCode : int32_t {
  LineUp = 0,     // left arrow
  LineDown = 1,   // right arrow
  PageUp = 2,     // trough left of the thumb
  PageDown = 3,   // trough right of the thumb
  Position = 4,   // the thumb released
  Track = 5,      // the thumb dragged
  Top = 6,        // Home
  Bottom = 7,     // End
  EndScroll = 8,  // the end of every action
};

}  // namespace recording
