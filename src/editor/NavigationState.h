#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qfm {

class clsHash;

/// One entry of the page list on the toolbar's "next" button.
struct GotoEntry {
    QString key;  ///< "goto_" + page number
    QString text; ///< the text of "goto", a blank and the page number
    bool enabled = true;
};

/// The state of the page editor's page controls for one position in the
/// book, recomputed after every move or change of the page list.
struct NavigationState {
    /// "prev" and `mnuPrev`: from page 2 on.
    bool prevEnabled = false;
    /// `mnuNext`, "insert" and "delete": enabled before the last page; on
    /// the last page they keep the state they have (nothing).
    std::optional<bool> forwardEnabled;
    /// "next" is always enabled afterwards (a move past the end adds a page).
    bool nextEnabled = true;
    /// The go-to menu: exactly one entry per page, "Slide n: title".
    QStringList gotoMenu;
    /// The "next" button's page list: one entry per page, the current one
    /// disabled.
    QList<GotoEntry> gotoList;
    /// The page copyright field shows the book's copyright text (read only).
    QString copyrightText;
};

/// The state for page `slideIndex` of `maxCount` pages. `titles` item n - 1
/// is page n's title (a missing one reads as empty); `gotoText` is the text
/// of "goto"; the copyright text is the entry `bookCopyright` of
/// `copyrights`, empty when it has none (the table is not changed).
NavigationState navigationState(int slideIndex, int maxCount, const QStringList &titles,
                                const QString &gotoText, const clsHash &copyrights,
                                const QString &bookCopyright);

} // namespace qfm
