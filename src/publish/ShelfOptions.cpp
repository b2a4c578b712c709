#include "publish/ShelfOptions.h"

#include "core/AppState.h"
#include "platform/base/CommandWait.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"
#include "publish/PageText.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qfm {

namespace {

const QString kRoot = QStringLiteral("options");

/// The options file of a local folder that exists; empty for a web shelf
/// or a missing folder. The name is looked up ignoring case, so a file that
/// came from a case-insensitive disk is read and rewritten in place.
QString optionsFilePath(const QString &folder)
{
    if (folder.isEmpty() || isWebAddress(folder) || !QFileInfo(folder).isDir())
        return {};
    return FileSys::resolveName(folder, shelfOptionsFileName());
}

/// An element name that libxml2 will write back as well-formed XML. Keys
/// come from code, but an odd one must not corrupt a shelf's file.
bool isPlainElementName(const QString &key)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return name.match(key).hasMatch();
}

/// Loads an existing options file; false when there is none or it is not
/// an `options` document.
bool loadOptions(const QString &path, XmlDocument &doc)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return doc.load(path) && doc.root().name() == kRoot;
}

/// Takes the key's element (creating it when missing), sets its text and
/// moves it to the end, so a rewrite leaves the written keys last in the
/// order they were written.
void putOption(XmlDocument &doc, XmlElement &root, const QString &key, const QString &text)
{
    XmlElement element = root.firstChildElement(key);
    if (element.isNull())
        element = doc.createElement(key);
    element.setText(text);
    root.appendChild(element);
}

QString truthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

/// Copies one variant file of the shelf over its active file; a variant the
/// shelf lacks is no error.
Status copyVariant(const QString &folder, const QString &variant, const QString &active)
{
    const QString source = FileSys::resolveName(folder, variant);
    if (!QFileInfo(source).isFile())
        return Status::success();
    return FileSys::copyFile(source, FileSys::resolveName(folder, active), true);
}

} // namespace

Status WriteShelfOptions(AppState &app, const QString &folder, const ShelfOptionFields &fields)
{
    const QString path = FileSys::resolveName(folder, shelfOptionsFileName());

    // A file that does not parse is replaced by one with only these keys.
    XmlDocument doc;
    if (QFileInfo(path).isFile() && !doc.load(path))
        doc.clear();
    XmlElement root = doc.root();
    if (root.name() != kRoot)
        root = doc.createRoot(kRoot);

    app.VidDisplay.saveHighRes = fields.saveHighRes;

    const Status css = copyVariant(folder,
                                   fields.saveHighRes ? QStringLiteral("qframe1.print.css")
                                                      : QStringLiteral("qframe1.normal.css"),
                                   QStringLiteral("qframe1.css"));
    if (!css)
        return css;
    const Status custom = copyVariant(folder,
                                      fields.saveHighRes ? QStringLiteral("custom.hi-res.htm")
                                                         : QStringLiteral("custom.lo-res.htm"),
                                      QStringLiteral("custom.htm"));
    if (!custom)
        return custom;
    yieldInCommand();

    putOption(doc, root, QStringLiteral("saveHighRes"), truthText(fields.saveHighRes));
    putOption(doc, root, QStringLiteral("feedback"), truthText(fields.feedback));
    putOption(doc, root, QStringLiteral("bookshelfName"), fields.bookshelfName);
    putOption(doc, root, QStringLiteral("description"), fields.description);
    putOption(doc, root, QStringLiteral("author"), fields.author);
    // The file keeps the id, so the shelf shows its notice in whatever
    // language the program runs. A text of no known id cannot be stored as
    // one, so the stored id stays; so does it for no text, which is what the
    // options dialog hands back for an id the language's list lacks.
    QString copyrightId = root.firstChildElement(QStringLiteral("copyright")).text();
    if (!fields.copyright.isEmpty()) {
        const clsHash &texts = app.CopyrightTexts;
        for (int i = texts.count() - 1; i >= 0; --i) {
            if (texts.valueAt(i) == fields.copyright) {
                copyrightId = texts.keyAt(i);
                break;
            }
        }
    }
    putOption(doc, root, QStringLiteral("copyright"), copyrightId);
    putOption(doc, root, QStringLiteral("bookshelfURL"), fields.bookshelfURL);
    putOption(doc, root, QStringLiteral("homeURL"), fields.homeURL);
    putOption(doc, root, QStringLiteral("copyrightOwner"), fields.copyrightOwner);
    putOption(doc, root, QStringLiteral("copyrightYear"), fields.copyrightYear);
    putOption(doc, root, QStringLiteral("templateName"), fields.templateName);
    putOption(doc, root, QStringLiteral("maxImageHeight"), QString::number(fields.maxImageHeight));
    putOption(doc, root, QStringLiteral("maxImageWidth"), QString::number(fields.maxImageWidth));
    putOption(doc, root, QStringLiteral("thumbnailHeight"),
              QString::number(fields.thumbnailHeight));
    putOption(doc, root, QStringLiteral("maxHRWidth"), QString::number(fields.maxHRWidth));
    putOption(doc, root, QStringLiteral("imgCompression"), QString::number(fields.imgCompression));
    putOption(doc, root, QStringLiteral("adsense"), fields.adsense);

    return doc.save(path, XmlDocument::Declaration::VersionOnly);
}

struct ShelfOptionsSnapshot::Folder {
    /// The file as it parsed, whatever its root; null when there is none.
    std::unique_ptr<const XmlDocument> document;
    /// The folder is a local one and its file an options document.
    bool isOptions = false;
};

ShelfOptionsSnapshot::ShelfOptionsSnapshot() = default;
ShelfOptionsSnapshot::~ShelfOptionsSnapshot() = default;

std::shared_ptr<const ShelfOptionsSnapshot::Folder>
ShelfOptionsSnapshot::folder(const QString &path) const
{
    const QMutexLocker lock(&m_mutex);
    if (const auto found = m_folders.constFind(path); found != m_folders.constEnd())
        return *found;
    auto entry = std::make_shared<Folder>();
    const QString file = optionsFilePath(path);
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        auto doc = std::make_unique<XmlDocument>();
        if (doc->load(file)) {
            entry->isOptions = doc->root().name() == kRoot;
            entry->document = std::move(doc);
        }
    }
    m_folders.insert(path, entry);
    return entry;
}

ShelfOptionValue ShelfOptionsSnapshot::value(const QString &folder, const QString &key) const
{
    if (key.isEmpty())
        return ShelfOptionValue::truth(false);
    const std::shared_ptr<const Folder> entry = this->folder(folder);
    if (!entry->isOptions)
        return ShelfOptionValue::truth(false);
    return ShelfOptionValue::fromFileText(entry->document->root().firstChildElement(key).text());
}

QString ShelfOptionsSnapshot::elementText(const QString &folder, const QString &name) const
{
    const std::shared_ptr<const Folder> entry = this->folder(folder);
    if (!entry->document)
        return {};
    const QList<XmlElement> found = PageText::elementsByTagName(entry->document->root(), name);
    return found.isEmpty() ? QString() : found.first().text();
}

ShelfOptionValue GetShelfOption(const QString &folder, const QString &key)
{
    return ShelfOptionsSnapshot().value(folder, key);
}

bool SetShelfOption(const QString &folder, const QString &key, const QString &value,
                    Status *saveFailure)
{
    if (!isPlainElementName(key))
        return false;
    const QString path = optionsFilePath(folder);
    XmlDocument doc;
    if (!loadOptions(path, doc))
        return false;
    XmlElement root = doc.root();
    XmlElement element = root.firstChildElement(key);
    if (element.isNull())
        element = root.appendElement(key);
    element.setText(value);
    const Status saved = doc.save(path, XmlDocument::Declaration::VersionOnly);
    if (!saved && saveFailure)
        *saveFailure = saved;
    return saved.ok();
}

} // namespace qfm
