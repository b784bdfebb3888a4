// The picture module: the Qt painting of frame pictures (platform/qt/QtPictures.h), a library
// of its own that qtr loads only when it writes a picture, so that every other command starts
// without loading Qt. It is looked for beside qtr's installation: in the folder
// QTR_PICTURES_MODULE names relative to the folder of the running executable (the build tree
// places it at that same relative path).
#pragma once

#include <string>

#include "platform/qt/QtPictures.h"

namespace qtr {

// The module's entry points, all found and of the interface's version.
struct PictureModule {
  QtrPicturesScaledFn WritePng = nullptr;
  QtrPicturesScaledFn WriteSvg = nullptr;
  QtrPicturesSizedFn WriteThumbnail = nullptr;
};

// The module, loaded on the first call and kept for the life of the process. When it is
// missing or unusable, reports "qtr: cannot load the picture module PATH: why" and returns
// nothing (a later call tries again).
const PictureModule* LoadPictureModule();

// Where the module is looked for.
std::string PictureModulePath();

}  // namespace qtr
