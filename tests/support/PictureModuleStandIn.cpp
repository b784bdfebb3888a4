// A picture module that qtr must refuse: one of another version of the interface
// (STAND_IN_VERSION other than PicturesVersion), or one of the right version that lacks the
// entry points that paint.
#include "platform/qt/QtPictures.h"

extern "C" __attribute__((visibility("default"))) int QtrPicturesVersion() { return STAND_IN_VERSION; }
