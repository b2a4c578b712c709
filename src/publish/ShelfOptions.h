#pragma once

#include "book/IShelfOptions.h"
#include "platform/base/Status.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <memory>

namespace qfm {

struct AppState;

/// The settings of one bookshelf as the new-bookshelf dialog, the start-up
/// and the bookshelf options dialog hand them to `WriteShelfOptions`.
/// `copyright` is a copyright text of the language's list; the file keeps
/// its id.
struct ShelfOptionFields {
    QString bookshelfName;
    bool saveHighRes = false;
    bool feedback = false;
    QString description;
    QString author;
    QString copyright;
    QString bookshelfURL;
    QString templateName;
    std::int16_t maxImageWidth = 0;
    std::int16_t maxImageHeight = 0;
    std::int16_t thumbnailHeight = 0;
    std::int16_t maxHRWidth = 0;
    std::int16_t imgCompression = 0;
    QString adsense;
    QString homeURL;
    QString copyrightOwner;
    QString copyrightYear;
};

/// The name of the options file of a bookshelf (and of a template folder).
inline QString shelfOptionsFileName()
{
    return QStringLiteral("options.xml");
}

/// Writes the shelf's settings into `folder`/options.xml, creating the file
/// when it is missing and keeping the elements it does not write. Every key
/// is written, empty texts too, so clearing a field in the options dialog
/// clears the stored value; the written keys end up last, in a fixed order.
/// The copyright is the exception: an empty copyright text, or one that is
/// not in `app.CopyrightTexts`, keeps the stored id. Also makes the capture settings follow the shelf's full-size
/// choice and copies the matching style-sheet and custom-page variants over
/// `qframe1.css` and `custom.htm` (a missing variant is skipped).
Status WriteShelfOptions(AppState &app, const QString &folder, const ShelfOptionFields &fields);

/// The one reader of shelves' options files: each folder's file is read
/// once, at the first question about that folder, and every later question
/// is answered from it, so a file changed meanwhile is seen by the next
/// reader. A run over many books (a regeneration, a web export, a shelf PDF)
/// keeps one for the whole run; a single question makes one for itself
/// (`GetShelfOption`). Safe to ask from several threads at once.
class ShelfOptionsSnapshot : public IShelfOptions {
public:
    ShelfOptionsSnapshot();
    ~ShelfOptionsSnapshot() override;
    ShelfOptionsSnapshot(const ShelfOptionsSnapshot &) = delete;
    ShelfOptionsSnapshot &operator=(const ShelfOptionsSnapshot &) = delete;

    ShelfOptionValue value(const QString &folder, const QString &key) const override;
    QString elementText(const QString &folder, const QString &name) const override;

private:
    struct Folder;
    std::shared_ptr<const Folder> folder(const QString &path) const;

    mutable QMutex m_mutex;
    mutable QHash<QString, std::shared_ptr<const Folder>> m_folders;
};

/// One key of `folder`/options.xml read afresh, through a snapshot of its
/// own: for a command that asks a single question.
ShelfOptionValue GetShelfOption(const QString &folder, const QString &key);

/// Sets one key of an existing `folder`/options.xml (appending the element
/// when it is missing). Returns true when the file was written. Returns false
/// without touching anything when there is no such file (it is never created
/// here), the folder is a web address, the file is not an options file or
/// `key` is no plain element name; and false when saving fails, with the
/// reason in `saveFailure` when one is given.
bool SetShelfOption(const QString &folder, const QString &key, const QString &value,
                    Status *saveFailure = nullptr);

} // namespace qfm
