#pragma once

#include "platform/base/Status.h"

#include <QString>

#include <functional>
#include <optional>

namespace qfm {

struct AppState;

/// What a shelf's options file gives the bookshelf options dialog. An empty
/// optional leaves its control as the dialog's load step set it.
struct BookshelfOptionsView {
    /// The options file was read; without it nothing below is set.
    bool loaded = false;
    /// Fails for an options file that is there but cannot be read; a file
    /// that is missing or is not XML leaves the dialog's own values without
    /// a failure.
    Status fileRead;
    std::optional<bool> saveHighRes;
    std::optional<bool> feedback;
    std::optional<QString> description;
    std::optional<QString> author;
    /// The copyright text of the stored id; empty optional for an id the
    /// language's copyright texts lack.
    std::optional<QString> copyright;
    std::optional<QString> copyrightYear;
    std::optional<QString> copyrightOwner;
    std::optional<QString> bookshelfURL;
    std::optional<QString> homeURL;
    /// `templateName` as the label shows it.
    std::optional<QString> templateLabel;
    std::optional<QString> adsense;
    /// The shelf's current template; empty when the file names none.
    QString templateName;
    // The limits: the file's text when it is not empty, else the program's
    // setting.
    std::optional<QString> maxImageHeight;
    std::optional<QString> maxImageWidth;
    std::optional<QString> thumbnailHeight;
    std::optional<QString> maxHRWidth;
    /// Empty optional: a text that is no number leaves the slider alone.
    std::optional<int> imgCompression;
};

/// Reads `folder`/options.xml for the dialog. Each option is the first
/// element of its name anywhere in the file. A missing thumbnail height or
/// full-size width raises the program's setting first (below 40 becomes
/// 300, below 640 becomes 0), for the rest of the run.
BookshelfOptionsView ReadBookshelfOptions(AppState &app, const QString &folder);

/// What the dialog hands back on OK: its controls' texts as they stand.
struct BookshelfOptionsEdit {
    QString shelfName;
    QString shelfFolder;
    QString templateName;    ///< the shelf's template when the dialog opened
    QString newTemplateName; ///< the template chosen in the dialog
    bool saveHighRes = false;
    bool feedback = false;
    QString description;
    QString author;
    QString copyright; ///< a copyright text (the file keeps its id)
    QString bookshelfURL;
    QString homeURL;
    QString adsense;
    QString copyrightOwner;
    QString copyrightYear;
    QString maxImageWidth;
    QString maxImageHeight;
    QString thumbnailHeight;
    QString maxHRWidth;
    int imgCompression = 2;
};

/// Regenerates every book of a shelf (folder, display name) and then makes
/// its table of contents; false when it did not run (the user declined).
using RegenerateShelfFunction = std::function<bool(const QString &folder, const QString &name)>;

/// Saves the dialog's options. The limit boxes must hold 16-bit whole
/// numbers; any other text fails before anything changes. When another
/// template was chosen, its files (all but its own options file) and its
/// "_" folders replace the shelf's, then `beforeRegeneration` runs (the
/// dialog hides), `regenerate` republishes the shelf with its table of
/// contents, which is rebuilt here when it did not run; a failed contents build is shown and the options
/// are written all the same, so the file names the template the shelf now
/// has. A failed template copy writes nothing more.
Status SaveBookshelfOptions(AppState &app, const BookshelfOptionsEdit &edit,
                            const RegenerateShelfFunction &regenerate,
                            const std::function<void()> &beforeRegeneration = {});

/// Copies a library template into a shelf: every file of `templateFolder`
/// except its "options.xml", and every subfolder whose name begins with "_",
/// replacing what the shelf has. All or nothing: the files are copied into
/// a hidden folder of the shelf first and then moved into place; a failure
/// puts the shelf's earlier files back, and its message says what changed
/// (nothing, unless a file could not be put back).
Status CopyTemplateIntoShelf(const QString &templateFolder, const QString &shelfFolder);

} // namespace qfm
