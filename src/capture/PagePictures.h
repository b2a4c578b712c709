#pragma once

#include "capture/PictureSurface.h"

namespace qfm {

/// The pictures of the imaging window: the page picture as shown and
/// stamped (`LEAD1`), the working copy every edit starts from (`LEAD2`), the
/// undo copy (`LEADBuffer`), a scratch picture (`LEAD3`) and the hidden
/// scratch picture of the thumbnail and watermark work (`frmLEAD2`'s).
struct PagePictures {
    PictureSurface LEAD1;
    PictureSurface LEAD2;
    PictureSurface LEADBuffer;
    PictureSurface LEAD3;
    PictureSurface scratch;
};

} // namespace qfm
