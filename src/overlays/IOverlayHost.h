#pragma once

namespace qfm {

/// What the overlays need of the page editor that creates them.
class IOverlayHost {
public:
    virtual ~IOverlayHost() = default;
    /// Closes every arrow and numbered marker, shown or hidden.
    virtual void Unload_Arrows() = 0;
    /// Starts the numbering of new markers again at 1.
    virtual void resetNumberCount() = 0;
};

} // namespace qfm
