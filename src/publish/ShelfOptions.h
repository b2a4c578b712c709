#pragma once

#include "book/IShelfOptions.h"
#include "platform/base/Status.h"
#include "publish/ShelfOptionValue.h"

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
/// A copyright text that is not in `app.CopyrightTexts` leaves the stored id
/// as it was. Also makes the capture settings follow the shelf's full-size
/// choice and copies the matching style-sheet and custom-page variants over
/// `qframe1.css` and `custom.htm` (a missing variant is skipped).
Status WriteShelfOptions(AppState &app, const QString &folder, const ShelfOptionFields &fields);

/// Reads one key of `folder`/options.xml afresh. False when the folder is a
/// web address, does not exist or has no readable options file, and when the
/// key is missing, empty or "False"; True for "True"; any other text as it
/// stands.
ShelfOptionValue GetShelfOption(const QString &folder, const QString &key);

class XmlDocument;

/// The options files of the shelves one run over many books works on (a
/// shelf regeneration), each read once: the first question about a folder
/// reads its file, later ones are answered from it, so a file changed
/// during the run is seen by the next run. Answers as `GetShelfOption` does;
/// as the book model's view (`IShelfOptions`) as `ShelfOptionsReader` does.
/// Safe to ask from several threads at once.
class ShelfOptionsSnapshot : public IShelfOptions {
public:
    ShelfOptionsSnapshot();
    ~ShelfOptionsSnapshot() override;
    ShelfOptionsSnapshot(const ShelfOptionsSnapshot &) = delete;
    ShelfOptionsSnapshot &operator=(const ShelfOptionsSnapshot &) = delete;

    ShelfOptionValue value(const QString &folder, const QString &key) const;
    QString GetShelfOption(const QString &folder, const QString &key) const override;
    /// The folder's options file as a document whatever its root element;
    /// null when the folder has none that parses.
    std::shared_ptr<const XmlDocument> document(const QString &folder) const;

private:
    struct Folder;
    std::shared_ptr<const Folder> folder(const QString &path) const;

    mutable QMutex m_mutex;
    mutable QHash<QString, std::shared_ptr<const Folder>> m_folders;
};

/// Sets one key of an existing `folder`/options.xml (appending the element
/// when it is missing). Returns true when the file was written. Returns false
/// without touching anything when there is no such file (it is never created
/// here), the folder is a web address, the file is not an options file or
/// `key` is no plain element name; and false when saving fails, with the
/// reason in `saveFailure` when one is given.
bool SetShelfOption(const QString &folder, const QString &key, const QString &value,
                    Status *saveFailure = nullptr);

} // namespace qfm
