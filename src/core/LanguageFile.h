#pragma once

#include "platform/base/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qfm {

/// One language file being translated: every message id of the English file
/// with its English text and the text of the target language. Ids of the
/// target file that the English file lacks are kept after the English ones,
/// so saving never drops a translation.
class LanguageFile {
public:
    struct Entry {
        QString id;
        QString english;
        QString target;
        bool englishHasId = true;
    };

    /// `programFolder` holds "lang/EN/program.xml" and the other languages.
    explicit LanguageFile(QString programFolder);

    /// Reads the English column; a missing or unreadable English file gives
    /// no rows. The target column starts empty, with no target language.
    void loadEnglish();

    /// The target languages offered: every two-letter folder under "lang"
    /// other than "EN" whose name does not contain "tip", sorted by name
    /// ignoring case. Folders are only read, never renamed.
    QStringList targetLanguages() const;

    /// A language code is two ASCII letters.
    static bool isValidCode(const QString &code);

    /// Makes `code` the target and fills the target column from its
    /// "program.xml" when there is one (entries are `item` elements with an
    /// `id`); ids the file lacks get an empty text. Writes nothing. Fails,
    /// leaving the target as it was, for a code that is not two letters and
    /// for a "program.xml" that does not read (an empty file or the one
    /// word "blank" reads as no texts).
    Status chooseTarget(const QString &code);

    const QString &targetCode() const { return m_code; }
    bool hasTarget() const { return !m_code.isEmpty(); }
    /// Whether the target's folder exists yet (a new language's does not).
    bool targetFolderExists() const;

    const QList<Entry> &entries() const { return m_entries; }
    void setTargetText(int row, const QString &text);

    /// The target file's path: `lang/<code>/program.xml`.
    QString targetPath() const;
    /// The same for any language code.
    QString pathFor(const QString &code) const;

    /// Writes the target's "program.xml" atomically (creating its folder):
    /// a `res` document with one `item` per row in order. Fails without a
    /// target.
    Status save() const;

private:
    QString langFolder() const;
    static bool isPlaceholder(const QString &path);

    QString m_programFolder;
    QString m_code;
    QList<Entry> m_entries;
};

} // namespace qfm
