#pragma once

namespace qfm {

/// Window positions of the configuration file are in twips.
inline constexpr int kTwipsPerPixel = 15;

} // namespace qfm
