#pragma once

#include <QUrl>

class QWidget;

namespace qfm {

/// The browser that previews a hosted video in the video link dialog. The
/// program uses a web engine view; tests use a fake that records addresses.
class IVideoPreview {
public:
    virtual ~IVideoPreview() = default;
    /// The widget the dialog places in its preview frame; the dialog owns it
    /// from then on.
    virtual QWidget *widget() = 0;
    /// Shows the page at `address`.
    virtual void navigate(const QUrl &address) = 0;
};

} // namespace qfm
