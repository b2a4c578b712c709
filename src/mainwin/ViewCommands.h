#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace qfm {

/// One of the three views of a book: which menu item is checked, the
/// `PageView` value and the page file it shows.
struct PageViewKind {
    const char *menuKey;
    const char *pageView;
    const char *pageFile;
};

/// The views: slide, text and picture page.
const PageViewKind &slideView();
const PageViewKind &textView();
const PageViewKind &pictureView();
/// All three, in the order in which their check marks are set.
const std::array<const PageViewKind *, 3> &pageViewKinds();

/// Where a view command takes the browser pane from `address`: the same
/// book's page of that view when a book page is shown; nothing for the blank
/// page or any other page.
std::optional<QString> viewPageAddress(const QString &address, const PageViewKind &view);

/// The final copy of the page at `address`: the same page in the book
/// folder's "Final" subfolder (for a page on this machine, the subfolder as
/// it is spelt on disk when one exists in any letter case). Nothing for an
/// address without a "/".
std::optional<QUrl> finalVersionAddress(const QUrl &address);

} // namespace qfm
