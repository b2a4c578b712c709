/*
 * Holds the rows a translator edits: each English message id with its English text and its text in
 * the chosen target language. loadEnglish fills the English column from lang/EN/program.xml and
 * forgets any target. chooseTarget then reads the target's program.xml into the target column, and
 * save writes that column back as item elements in row order. Ids known only to the target file
 * are kept as extra rows marked as lacking English, so a save keeps them.
 */
#include "core/LanguageFile.h"

#include "core/xmlHash.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace qfm {

LanguageFile::LanguageFile(QString programFolder) : m_programFolder(std::move(programFolder)) {}

QString LanguageFile::langFolder() const
{
    return FileSys::join(m_programFolder, QStringLiteral("lang"));
}

void LanguageFile::loadEnglish()
{
    // The target code is cleared with the rows, so after this call hasTarget is false until
    // chooseTarget succeeds.
    m_entries.clear();
    m_code.clear();
    clsHash english;
    xmlHash().getDict(english, FileSys::join(FileSys::join(langFolder(), QStringLiteral("EN")),
                                             QStringLiteral("program.xml")));
    for (int i = 0; i < english.count(); ++i)
        m_entries.append(Entry{english.keyAt(i), english.valueAt(i), QString(), true});
}

QStringList LanguageFile::targetLanguages() const
{
    QStringList codes;
    for (const QString &name : FileSys::subfolderNames(langFolder()))
        if (isValidCode(name) && name != QLatin1String("EN") &&
            !name.contains(QLatin1String("tip"), Qt::CaseInsensitive))
            codes << name;
    return codes;
}

bool LanguageFile::isValidCode(const QString &code)
{
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    return twoLetters.match(code).hasMatch();
}

Status LanguageFile::chooseTarget(const QString &code)
{
    if (!isValidCode(code))
        return Status::failure(QStringLiteral("\"%1\"").arg(code));
    // The file is read before anything changes: a file that does not read
    // would otherwise be saved over with empty texts and lose every
    // translation in it.
    const QString path = pathFor(code);
    XmlDocument doc;
    bool hasItems = false;
    // A missing file and a placeholder both leave hasItems false, so the target starts with empty
    // texts; any other file that fails to load stops here with m_code unchanged.
    if (QFileInfo::exists(path)) {
        if (const Status loaded = doc.load(path); loaded) {
            hasItems = true;
        } else if (!isPlaceholder(path)) {
            return Status::failure(loaded.message());
        }
    }
    m_code = code;
    // A new choice starts from the English rows alone.
    QList<Entry> rows;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.englishHasId)
            rows.append(Entry{entry.id, entry.english, QString(), true});
    m_entries = rows;

    if (!hasItems)
        return Status::success();
    QHash<QString, int> rowOf;
    for (int i = 0; i < m_entries.size(); ++i)
        rowOf.insert(m_entries[i].id, i);
    // An id the English file has fills that row; an unknown id becomes a new row at the end, and a
    // later item with the same id writes over it.
    for (const XmlElement &item : doc.selectElements(QStringLiteral("//item[@id]"))) {
        const QString id = item.attribute(QStringLiteral("id"));
        const auto found = rowOf.constFind(id);
        if (found != rowOf.constEnd()) {
            m_entries[*found].target = item.text();
        } else {
            rowOf.insert(id, int(m_entries.size()));
            m_entries.append(Entry{id, QString(), item.text(), false});
        }
    }
    return Status::success();
}

bool LanguageFile::isPlaceholder(const QString &path)
{
    // Older versions started a new language with a file holding the one
    // word "blank"; it holds no translation, so it may be replaced.
    QFile file(path);
    // A file over 64 bytes cannot be the placeholder, and one that cannot be opened is not treated
    // as one either, so the load's error is returned.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64)
        return false;
    const QByteArray text = file.readAll().trimmed();
    return text.isEmpty() || text.compare("blank", Qt::CaseInsensitive) == 0;
}

bool LanguageFile::targetFolderExists() const
{
    return hasTarget() && QFileInfo(FileSys::join(langFolder(), m_code)).isDir();
}

void LanguageFile::setTargetText(int row, const QString &text)
{
    // Rows outside the list are ignored.
    if (row >= 0 && row < m_entries.size())
        m_entries[row].target = text;
}

QString LanguageFile::pathFor(const QString &code) const
{
    return FileSys::join(FileSys::join(langFolder(), code), QStringLiteral("program.xml"));
}

QString LanguageFile::targetPath() const
{
    return pathFor(m_code);
}

Status LanguageFile::save() const
{
    if (!hasTarget())
        return Status::failure(QStringLiteral("no target language"));
    const QString folder = FileSys::join(langFolder(), m_code);
    // The folder is created only when missing, so a new language gets lang/<code> on its first
    // save.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return Status::failure(QStringLiteral("cannot create %1").arg(folder));
    XmlDocument doc;
    XmlElement root = doc.createRoot(QStringLiteral("res"));
    for (const Entry &entry : m_entries) {
        XmlElement item = root.appendTextElement(QStringLiteral("item"), entry.target);
        item.setAttribute(QStringLiteral("id"), entry.id);
    }
    return doc.save(targetPath());
}

} // namespace qfm
