#include "book/clsLab.h"

#include "book/IShelfOptions.h"
#include "book/PictureFiles.h"
#include "book/clsFileMoves.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/XmlDocument.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

const QString kEmpty = QStringLiteral("[Empty]");
constexpr int kMaxPage = std::numeric_limits<std::int16_t>::max();
// The JPEG quality factor of every picture the book reworks (2 = best).
constexpr double kBestQuality = 2;

// The folders that hold a copy of each page picture, relative to the book
// folder, in the order in which they are renumbered.
const QString kPictureFolders[] = {QString(), QStringLiteral("highres/"),
                                   QStringLiteral("thumbnails/")};

template <typename T> const T *itemAt(const QList<T> &list, int page)
{
    return page >= 1 && page <= list.size() ? &list.at(page - 1) : nullptr;
}

QString textAt(const QStringList &list, int page, bool *ok = nullptr)
{
    const QString *item = itemAt(list, page);
    if (ok)
        *ok = item != nullptr;
    return item ? *item : QString();
}

Status noSuchPage(int page, qsizetype size)
{
    return Status::failure(
        QStringLiteral("There is no page %1 (the book's list holds %2).").arg(page).arg(size));
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString pictureName(int page, const QString &extension)
{
    return QStringLiteral("pic") + PadTwoDigits(page) + extension;
}

// A page picture item that names a video rather than a file.
bool isMediaDescriptor(const QString &pic)
{
    return pic.contains(QLatin1Char('{')) &&
           pic.contains(QLatin1String("vid:"), Qt::CaseInsensitive);
}

// A picture entry that renumbering rewrites. A media descriptor is never
// one, even when its provider or video id happens to contain "pic".
bool isPictureEntry(const QString &pic)
{
    return pic.contains(QLatin1String("pic")) && !pic.contains(QLatin1Char('{'));
}

// A book-file number as a 16-bit integer (halves rounded to even).
bool toInt16(const QString &text, std::int16_t &value)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return false;
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > kMaxPage)
        return false;
    value = std::int16_t(rounded);
    return true;
}

// The text of the first child of a `text` element that carries content:
// the span holding the page's HTML. Line breaks and indentation of a
// hand-edited file, and comments, do not count.
QString firstChildText(const XmlElement &element)
{
    const QList<XmlNode> children = element.childNodes();
    for (const XmlNode &child : children) {
        switch (child.kind()) {
        case XmlNode::Kind::Element:
        case XmlNode::Kind::CData:
            return child.text();
        case XmlNode::Kind::Text:
            if (!child.text().trimmed().isEmpty())
                return child.text();
            break;
        default:
            break;
        }
    }
    return {};
}

// Picture work keeps the window alive between files.
void yield()
{
    QCoreApplication::processEvents();
}

// Moves page `from`'s picture of one folder to page `to`'s name, keeping its
// extension (".png" first, else ".jpg"). A page without a picture there is
// skipped. With `clearTarget` a file in the way is removed first.
Status renamePicture(clsFileMoves &moves, const QString &folder, int from, int to, bool clearTarget)
{
    QString extension = QStringLiteral(".png");
    QString source = folder + pictureName(from, extension);
    if (!entryExists(source)) {
        extension = QStringLiteral(".jpg");
        source = folder + pictureName(from, extension);
        if (!entryExists(source))
            return Status::success();
    }
    const QString target = folder + pictureName(to, extension);
    if (clearTarget && entryExists(target)) {
        if (Status status = moves.remove(target); !status)
            return status;
    }
    return moves.move(source, target);
}

// Generated pages carry page numbers, so they go when the numbering
// changes; publishing the book writes them again.
Status removeGeneratedPages(clsFileMoves &moves, const QString &folder)
{
    for (const QString &pattern : {QStringLiteral("slide*.htm"), QStringLiteral("lab*.htm")}) {
        const QStringList names = FileSys::fileNames(folder, {pattern});
        for (const QString &name : names) {
            if (Status status = moves.remove(folder + name); !status)
                return status;
        }
    }
    return Status::success();
}

// Puts the files back and passes the failure on, with any trouble in
// putting them back.
Status undo(clsFileMoves &moves, const Status &failure)
{
    const Status back = moves.rollback();
    return back ? failure : Status::failure(failure.message() + QLatin1Char(' ') + back.message());
}

// The components of a book folder path without a last component "final",
// which `final` reports. A book folder lies four levels below its shelf.
Status splitBookFolder(const QString &path, QStringList &parts, bool &final)
{
    parts = FileSys::components(path);
    final = !parts.isEmpty() && parts.last() == QLatin1String("final");
    if (final)
        parts.removeLast();
    if (parts.size() < 4)
        return Status::failure(
            QStringLiteral(
                "\"%1\" is no book folder: it needs type, category, format and book name.")
                .arg(path));
    return Status::success();
}

// The path without its last component "final" (and the separators before it).
QString withoutFinal(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path.chop(int(qstrlen("final")));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The hourglass pointer of the main window while pictures are reworked.
class BusyCursor {
public:
    explicit BusyCursor(IMainWindow *window) : m_window(window)
    {
        if (m_window)
            m_window->setBusy(true);
    }
    ~BusyCursor()
    {
        if (m_window)
            m_window->setBusy(false);
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    IMainWindow *m_window;
};

} // namespace

clsLab::clsLab(AppState &app, const IShelfOptions *shelfOptions)
    : m_app(&app), m_shelfOptions(shelfOptions)
{
}

MessageReporter &clsLab::reporter() const
{
    return *m_app->reporter;
}

std::int16_t clsLab::displaySecs()
{
    if (m_displaySecs < 3)
        m_displaySecs = 7;
    return m_displaySecs;
}

std::int16_t clsLab::MaxCount()
{
    m_heldCount = std::int16_t(std::min<qsizetype>(m_pages.text.size(), kMaxPage));
    return m_heldCount;
}

QString clsLab::labPath() const
{
    return TopDir + LabType + QLatin1Char('/') + LabCategory + QLatin1Char('/') + CurrentFormat +
           QStringLiteral("s/") + LabName + QLatin1Char('/');
}

// ---- Page fields -------------------------------------------------------

template <typename T> Status clsLab::setItem(QList<T> &list, const T &value)
{
    const int page = SlideIndex;
    if (page < 1 || page > list.size())
        return noSuchPage(page, list.size());
    list.removeAt(page - 1);
    // On the held last page the value goes to the end of the list; that is
    // the same place as long as the list is as long as the book.
    if (page != m_heldCount)
        list.insert(std::min<qsizetype>(page - 1, list.size()), value);
    else
        list.append(value);
    return Status::success();
}

QString clsLab::growingItem(QStringList &list, bool *ok)
{
    if (ok)
        *ok = SlideIndex >= 1;
    if (SlideIndex < 1)
        return {};
    if (list.size() >= SlideIndex)
        return list.at(SlideIndex - 1);
    list.append(kEmpty);
    return kEmpty;
}

QString clsLab::CurrentText(bool *ok) const
{
    return textAt(m_pages.text, SlideIndex, ok);
}

Status clsLab::setCurrentText(const QString &text)
{
    return setItem(m_pages.text, text);
}

QString clsLab::CurrentPic() const
{
    return textAt(m_pages.pic, SlideIndex);
}

Status clsLab::setCurrentPic(const QString &pic)
{
    return setItem(m_pages.pic, pic);
}

QVariant clsLab::CurrentMediaWidth() const
{
    const QVariant *item = itemAt(m_pages.width, SlideIndex);
    if (!item)
        return {};
    if (item->typeId() == QMetaType::QString && item->toString().isEmpty())
        return DefaultMediaWidth;
    return *item;
}

Status clsLab::setCurrentMediaWidth(const QVariant &width)
{
    return setItem(m_pages.width, width);
}

QVariant clsLab::CurrentMediaHeight() const
{
    const QVariant *item = itemAt(m_pages.height, SlideIndex);
    if (!item)
        return {};
    if (item->typeId() == QMetaType::QString && item->toString().isEmpty())
        return DefaultMediaHeight;
    return *item;
}

Status clsLab::setCurrentMediaHeight(const QVariant &height)
{
    return setItem(m_pages.height, height);
}

QString clsLab::CurrentAuthor()
{
    return growingItem(m_pages.author, nullptr);
}

Status clsLab::setCurrentAuthor(const QString &author)
{
    return setItem(m_pages.author, author);
}

QString clsLab::CurrentSAuthor(bool *ok) const
{
    if (ok)
        *ok = SlideIndex >= 1;
    if (SlideIndex < 1)
        return {};
    return m_pages.sauthor.size() >= SlideIndex ? m_pages.sauthor.at(SlideIndex - 1) : kEmpty;
}

Status clsLab::setCurrentSAuthor(const QString &author)
{
    return setItem(m_pages.sauthor, author);
}

QString clsLab::CurrentKeywords(bool *ok)
{
    return growingItem(m_pages.keywords, ok);
}

Status clsLab::setCurrentKeywords(const QString &keywords)
{
    return setItem(m_pages.keywords, keywords);
}

QString clsLab::currentPicLabel(bool *ok)
{
    return growingItem(m_pages.picLabel, ok);
}

Status clsLab::setCurrentPicLabel(const QString &label)
{
    return setItem(m_pages.picLabel, label);
}

QString clsLab::CurrentCopyright(bool *ok) const
{
    return textAt(m_pages.cp, SlideIndex, ok);
}

Status clsLab::setCurrentCopyright(const QString &copyright)
{
    return setItem(m_pages.cp, copyright);
}

QString clsLab::CurrentAuthorEmail(bool *ok) const
{
    return textAt(m_pages.authorEmail, SlideIndex, ok);
}

Status clsLab::setCurrentAuthorEmail(const QString &email)
{
    return setItem(m_pages.authorEmail, email);
}

QString clsLab::CurrentTitle(bool *ok) const
{
    return textAt(PageTitles, SlideIndex, ok);
}

Status clsLab::setCurrentTitle(const QString &title)
{
    return setItem(PageTitles, title);
}

// ---- Navigation --------------------------------------------------------

void clsLab::addPageAtEnd()
{
    m_pages.text.append(kEmpty);
    m_pages.pic.append(kEmpty);
    m_pages.author.append(kEmpty);
    m_pages.picLabel.append(kEmpty);
    m_pages.keywords.append(kEmpty);
    m_pages.authorEmail.append(kEmpty);
    m_pages.sauthor.append(kEmpty);
    PageTitles.append(kEmpty);
    m_pages.cp.append(kEmpty);
    m_heldCount = std::int16_t(std::min<qsizetype>(m_pages.text.size(), kMaxPage));
    m_pages.width.append(DefaultMediaWidth);
    m_pages.height.append(DefaultMediaHeight);
}

void clsLab::PrevSlide()
{
    if (SlideIndex > 1)
        --SlideIndex;
}

void clsLab::GoToSlide(std::int16_t index)
{
    if (index < 1)
        return;
    SlideIndex = index;
    if (SlideIndex > m_pages.text.size())
        addPageAtEnd();
}

Status clsLab::NextSlideNoSave()
{
    if (SlideIndex >= kMaxPage)
        return Status::failure(QStringLiteral("A book holds at most %1 pages.").arg(kMaxPage));
    ++SlideIndex;
    if (SlideIndex > m_pages.text.size())
        addPageAtEnd();
    return Status::success();
}

Status clsLab::NextSlide()
{
    if (SlideIndex >= kMaxPage)
        return Status::failure(QStringLiteral("A book holds at most %1 pages.").arg(kMaxPage));
    ++SlideIndex;
    if (SlideIndex <= m_pages.text.size())
        return Status::success();
    addPageAtEnd();
    return AutoSaveTick();
}

Status clsLab::AutoSaveTick()
{
    if (++m_autoSaveCount <= 3)
        return Status::success();
    m_autoSaveCount = 0;
    return LabToXMLFile();
}

// ---- Book XML and book text --------------------------------------------

QString clsLab::StripOrderPrefix(QString &s)
{
    if (s.size() >= 3 && s.at(2) == QLatin1Char(' ') && s.at(1) >= QLatin1Char('0') &&
        s.at(1) <= QLatin1Char('9') && s.at(0).unicode() >= 65 && s.at(0).unicode() <= 122)
        s.remove(0, 3);
    return s;
}

Status clsLab::LabToXMLFile()
{
    Status status = writeBookFiles();
    if (!status)
        reporter().show(QStringLiteral("LabtoXMLFile Error: ") + status.message() +
                            QStringLiteral(" path = ") + labPath(),
                        Kind::Error);
    return status;
}

Status clsLab::writeBookFiles()
{
    const QString folder = labPath();
    const bool final = Version == QLatin1String("final");

    XmlDocument doc;
    XmlElement root = doc.createRoot(QStringLiteral("quillframe"));
    // Folder names are shown without their sort prefix; `realName` keeps
    // the folder's own name.
    const auto appendFolderName = [&root](const QString &name, const QString &folderName) {
        QString alias = folderName;
        root.appendTextElement(name, StripOrderPrefix(alias))
            .setAttribute(QStringLiteral("realName"), folderName);
    };
    appendFolderName(QStringLiteral("title"), LabName);
    root.appendTextElement(QStringLiteral("bookCopyright"), BookCopyright);
    root.appendTextElement(QStringLiteral("bookCopyrightYear"), BookCopyrightYear);
    root.appendTextElement(QStringLiteral("bookCopyrightOwner"), BookCopyrightOwner);
    root.appendTextElement(QStringLiteral("bookAuthor"), BookAuthor);
    root.appendTextElement(QStringLiteral("bookAuthorEmail"), BookAuthorEmail);
    root.appendTextElement(QStringLiteral("soundFile"), soundFileName);
    root.appendTextElement(QStringLiteral("slideSeconds"), QString::number(displaySecs()));
    appendFolderName(QStringLiteral("category"), LabType);
    appendFolderName(QStringLiteral("subcategory"), LabCategory);
    appendFolderName(QStringLiteral("format"), CurrentFormat);
    root.appendTextElement(QStringLiteral("description"), Description);
    root.appendTextElement(QStringLiteral("keywords"), bookKeywords);
    root.appendTextElement(QStringLiteral("ldate"),
                           QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    if (final) {
        root.appendTextElement(QStringLiteral("reviewer"), Reviewer);
        root.appendTextElement(QStringLiteral("revieweremail"), ReviewerEmail);
    }
    root.appendTextElement(QStringLiteral("version"),
                           final ? QStringLiteral("final") : QStringLiteral("draft"));
    XmlElement pages = root.appendElement(QStringLiteral("pages"));

    const QString copyright = m_app->CopyrightTexts.value(BookCopyright);
    QString bookText;
    const int count = int(m_pages.text.size());
    for (int page = 1; page <= count; ++page) {
        QString cleaned = m_pages.text.at(page - 1);
        CleanPageText(cleaned);
        // Navigation leaves an empty page after the last capture; it is no
        // page of the book.
        if (page == count && cleaned.isEmpty() && textAt(m_pages.pic, page) == kEmpty)
            break;
        bookText += cleaned + QStringLiteral("\r\n");
        writePage(doc, pages, page, copyright);
    }

    if (Status status =
            CharsetConverter::writeUtf8File(folder + QStringLiteral("qframe.txt"), bookText);
        !status)
        return status;
    if (!final)
        return doc.save(folder + QStringLiteral("qframe.xml"));

    QString finalFolder = folder + QStringLiteral("final");
    if (Status status = EnsureFolder(finalFolder); !status)
        return status;
    const bool hasHighres = QFileInfo(folder + QStringLiteral("highres")).isDir();
    if (hasHighres) {
        QString finalHighres = folder + QStringLiteral("final/highres");
        if (Status status = EnsureFolder(finalHighres); !status)
            return status;
    }
    const QStringList names = FileSys::fileNames(folder);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String("CP_")))
            continue;
        if (Status status =
                FileSys::copyFile(folder + name, folder + QStringLiteral("final/") + name, true);
            !status)
            return status;
        // Not every "CP_" file has a full-size copy.
        const QString full = folder + QStringLiteral("highres/") + name;
        if (hasHighres && QFileInfo(full).isFile()) {
            if (Status status =
                    FileSys::copyFile(full, folder + QStringLiteral("final/highres/") + name, true);
                !status)
                return status;
        }
    }
    return doc.save(folder + QStringLiteral("final/qframe.xml"));
}

void clsLab::writePage(XmlDocument &doc, XmlElement pages, int page, const QString &copyright)
{
    XmlElement element = pages.appendElement(QStringLiteral("page"));

    QString html = textAt(m_pages.text, page);
    html.replace(QStringLiteral("<BR>"), QStringLiteral("<BR/>"));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral("&#160;"));
    html.replace(QStringLiteral("<HR>"), QStringLiteral("<HR/>"));
    html.remove(kEmpty);
    XmlElement span =
        element.appendElement(QStringLiteral("text")).appendElement(QStringLiteral("span"));
    span.setAttribute(QStringLiteral("id"), QStringLiteral("pagetext"));
    span.appendChild(doc.createCData(html));

    const QString pic = textAt(m_pages.pic, page);
    XmlElement picture = element.appendTextElement(QStringLiteral("picture"), pic);
    if (isMediaDescriptor(pic)) {
        const SedEngine &sed = m_app->sed;
        const QString provider = sed.apply(sed.apply(pic, QStringLiteral("s|^.*provider:'||")),
                                           QStringLiteral("s|',vid:.*$||"));
        const QString vid =
            sed.apply(sed.apply(pic, QStringLiteral("s|^.*vid:'||")), QStringLiteral("s|'.*$||"));
        picture.setAttribute(QStringLiteral("provider"), provider);
        picture.setAttribute(QStringLiteral("vid"), vid);
        if (!vid.isEmpty()) {
            // The page's own size items, not the ones in the descriptor; a
            // page without them gets no size.
            if (const QVariant *height = itemAt(m_pages.height, page); height && height->isValid())
                picture.setAttribute(QStringLiteral("height"), height->toString());
            if (const QVariant *width = itemAt(m_pages.width, page); width && width->isValid())
                picture.setAttribute(QStringLiteral("width"), width->toString());
        }
    } else if (!pic.contains(QLatin1Char('{')) && pic != kEmpty && !pic.isEmpty()) {
        const QString folder = labPath();
        // A picture whose size cannot be read has been reported; it gets 0.
        std::int16_t height = 0, width = 0;
        m_app->VidDisplay.GetImageHeightAndWidth(folder + pic, height, width, reporter());
        picture.setAttribute(QStringLiteral("width"), QString::number(width));
        picture.setAttribute(QStringLiteral("height"), QString::number(height));
        picture.setAttribute(QStringLiteral("ldate"), m_app->VidDisplay.GetImageDate(folder + pic));
        picture.setAttribute(QStringLiteral("id"), QStringLiteral("pagepic"));
        const QString full = folder + QStringLiteral("highres/") + pic;
        if (QFileInfo(full).isFile()) {
            std::int16_t fullHeight = 0, fullWidth = 0;
            m_app->VidDisplay.GetImageHeightAndWidth(full, fullHeight, fullWidth, reporter());
            picture.setAttribute(QStringLiteral("dwidth"), QString::number(fullWidth));
            picture.setAttribute(QStringLiteral("dheight"), QString::number(fullHeight));
        }
    }

    QString title = textAt(PageTitles, page);
    if (title.isEmpty() || title == kEmpty)
        title = QStringLiteral("Quillframe Page");
    element.appendElement(QStringLiteral("title")).appendChild(doc.createCData(title));

    // The page's own copyright item is not written: every page carries the
    // book's copyright text.
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("author"), textAt(m_pages.author, page)},
        {QStringLiteral("picLabel"), textAt(m_pages.picLabel, page)},
        {QStringLiteral("keywords"), textAt(m_pages.keywords, page)},
        {QStringLiteral("sauthor"), textAt(m_pages.sauthor, page)},
        {QStringLiteral("cp"), copyright},
        {QStringLiteral("authoremail"), textAt(m_pages.authorEmail, page)},
    };
    for (const auto &[name, value] : fields) {
        XmlElement field = element.appendTextElement(name, value);
        if (field.text().isEmpty())
            field.setText(kEmpty);
    }
}

Status clsLab::ReadLab()
{
    const QString path = FileSys::resolveName(labPath(), QStringLiteral("qframe.xml"));
    if (!QFileInfo(path).isFile())
        return Status::success();
    XmlDocument doc;
    if (Status loaded = doc.load(path); !loaded) {
        reporter().show(m_app->GetLangText(QStringLiteral("3123")), Kind::Error);
        return loaded;
    }
    const clsLab before = *this;
    Status status = readBook(doc);
    if (!status)
        *this = before;
    return status;
}

Status clsLab::readBook(const XmlDocument &doc)
{
    const QList<XmlElement> children = doc.root().childElements();
    for (const XmlElement &child : children) {
        const QString name = child.name();
        // title, category and subcategory come from the folder path.
        if (name == QLatin1String("keywords")) {
            if (bookKeywords.isEmpty())
                bookKeywords = child.text();
        } else if (name == QLatin1String("bookCopyright")) {
            BookCopyright = child.text();
        } else if (name == QLatin1String("bookCopyrightOwner")) {
            BookCopyrightOwner = child.text();
        } else if (name == QLatin1String("bookCopyrightYear")) {
            BookCopyrightYear = child.text();
        } else if (name == QLatin1String("bookAuthor")) {
            BookAuthor = child.text();
        } else if (name == QLatin1String("bookAuthorEmail")) {
            BookAuthorEmail = child.text();
        } else if (name == QLatin1String("soundFile")) {
            soundFileName = child.text();
        } else if (name == QLatin1String("slideSeconds")) {
            std::int16_t seconds = 0;
            if (!toInt16(child.text(), seconds))
                return Status::failure(
                    QStringLiteral("slideSeconds \"%1\" is no whole number of seconds.")
                        .arg(child.text()));
            m_displaySecs = seconds;
        } else if (name == QLatin1String("description")) {
            if (Description.isEmpty())
                Description = child.text();
        } else if (name == QLatin1String("pages") || name == QLatin1String("PAGES")) {
            if (Status status = readPages(child); !status)
                return status;
        }
    }
    return Status::success();
}

Status clsLab::readPages(const XmlElement &pages)
{
    const QList<XmlElement> pageElements = pages.childElements();
    for (const XmlElement &page : pageElements) {
        if (Status status = NextSlideNoSave(); !status)
            return status;
        const QList<XmlElement> fields = page.childElements();
        for (const XmlElement &field : fields) {
            const QString name = field.name();
            Status status;
            if (name == QLatin1String("text")) {
                status = setCurrentText(firstChildText(field));
            } else if (name == QLatin1String("picture")) {
                const auto attribute = [&field](const QString &attributeName) {
                    return field.hasAttribute(attributeName)
                               ? QVariant(field.attribute(attributeName))
                               : QVariant();
                };
                status = setCurrentPic(field.text().replace(QLatin1Char(' '), QLatin1Char('0')));
                if (status)
                    status = setCurrentMediaHeight(attribute(QStringLiteral("height")));
                if (status)
                    status = setCurrentMediaWidth(attribute(QStringLiteral("width")));
            } else if (name == QLatin1String("title") || name == QLatin1String("TITLE")) {
                status = setCurrentTitle(field.text());
            } else if (name == QLatin1String("author") || name == QLatin1String("AUTHOR")) {
                status = setCurrentAuthor(field.text());
            } else if (name == QLatin1String("picLabel") || name == QLatin1String("pictureLabel")) {
                status = setCurrentPicLabel(field.text());
            } else if (name == QLatin1String("keywords")) {
                status = setCurrentKeywords(field.text());
            } else if (name == QLatin1String("sauthor") || name == QLatin1String("SAUTHOR")) {
                status = setCurrentSAuthor(field.text());
            } else if (name == QLatin1String("cp") || name == QLatin1String("CP")) {
                status = setCurrentCopyright(field.text());
            } else if (name == QLatin1String("authoremail") ||
                       name == QLatin1String("AUTHOREMAIL")) {
                status = setCurrentAuthorEmail(field.text());
            } else if (name == QLatin1String("TEXT")) {
                // Older books: the element's text, no span.
                status = setCurrentText(field.text());
            } else if (name == QLatin1String("PIC")) {
                status = setCurrentPic(field.text());
            }
            if (!status)
                return status;
        }
    }
    return Status::success();
}

// ---- Page insertion and deletion ---------------------------------------

Status clsLab::InsertSlide()
{
    const clsLab before = *this;
    Status status = insertSlide();
    if (!status)
        *this = before;
    return status;
}

Status clsLab::insertSlide()
{
    const int at = SlideIndex;
    const int count = int(m_pages.text.size());
    if (at < 1 || at > count)
        return Status::failure(
            QStringLiteral("There is no page %1 to insert a page before; the book has %2.")
                .arg(at)
                .arg(count));
    if (count >= kMaxPage)
        return Status::failure(QStringLiteral("A book holds at most %1 pages.").arg(kMaxPage));

    // The new page keeps the current page's people, words and rights.
    const QString author = CurrentAuthor();
    const QString picLabel = currentPicLabel();
    const QString keywords = CurrentKeywords();
    const QString sauthor = CurrentSAuthor();
    const QString copyright = CurrentCopyright();
    const QString email = CurrentAuthorEmail();
    const auto insert = [at](auto &list, const auto &value) {
        list.insert(std::min<qsizetype>(at - 1, list.size()), value);
    };
    insert(m_pages.text, kEmpty);
    insert(m_pages.pic, kEmpty);
    insert(m_pages.author, author);
    insert(m_pages.picLabel, picLabel);
    insert(m_pages.keywords, keywords);
    insert(m_pages.sauthor, sauthor);
    insert(m_pages.cp, copyright);
    insert(m_pages.authorEmail, email);
    insert(PageTitles, kEmpty);
    insert(m_pages.width, QVariant(DefaultMediaWidth));
    insert(m_pages.height, QVariant(DefaultMediaHeight));

    const QString folder = labPath();
    clsFileMoves moves;
    // From the last page down, so that no picture is moved onto one that
    // has not moved yet.
    for (const QString &sub : kPictureFolders) {
        for (int page = count; page >= at; --page) {
            if (Status status = renamePicture(moves, folder + sub, page, page + 1, true); !status)
                return undo(moves, status);
        }
    }
    m_heldCount = std::int16_t(count + 1);

    // The entry names the extension; no file is looked up.
    for (int page = at; page <= m_pages.pic.size(); ++page) {
        QString &entry = m_pages.pic[page - 1];
        if (isPictureEntry(entry))
            entry =
                pictureName(page, entry.contains(QLatin1String(".jpg")) ? QStringLiteral(".jpg")
                                                                        : QStringLiteral(".png"));
    }
    if (Status status = removeGeneratedPages(moves, folder); !status)
        return undo(moves, status);
    if (Status status = LabToXMLFile(); !status)
        return undo(moves, status);
    MaxCount();
    // What remains are parked files that could not be deleted: hidden
    // leftovers that harm no page.
    moves.commit();
    return Status::success();
}

Status clsLab::DeleteSlide()
{
    if (m_pages.text.size() < 2)
        return Status::success();
    const clsLab before = *this;
    Status status = deleteSlide();
    if (!status) {
        *this = before;
        reporter().show(QStringLiteral("DeleteSlide Error: ") + status.message(), Kind::Error);
    }
    return status;
}

Status clsLab::deleteSlide()
{
    const int at = SlideIndex;
    const int count = int(m_pages.text.size());
    const qsizetype sizes[] = {
        m_pages.text.size(),     m_pages.pic.size(),         m_pages.author.size(),
        m_pages.picLabel.size(), m_pages.keywords.size(),    m_pages.sauthor.size(),
        m_pages.cp.size(),       m_pages.authorEmail.size(), PageTitles.size(),
        m_pages.width.size(),    m_pages.height.size()};
    for (const qsizetype size : sizes) {
        if (at < 1 || at > size)
            return noSuchPage(at, size);
    }
    m_pages.text.removeAt(at - 1);
    m_pages.pic.removeAt(at - 1);
    m_pages.author.removeAt(at - 1);
    m_pages.picLabel.removeAt(at - 1);
    m_pages.keywords.removeAt(at - 1);
    m_pages.sauthor.removeAt(at - 1);
    m_pages.cp.removeAt(at - 1);
    m_pages.authorEmail.removeAt(at - 1);
    PageTitles.removeAt(at - 1);
    m_pages.width.removeAt(at - 1);
    m_pages.height.removeAt(at - 1);

    const QString folder = labPath();
    clsFileMoves moves;
    for (const QString &sub : kPictureFolders) {
        for (const QString &extension : {QStringLiteral(".png"), QStringLiteral(".jpg")}) {
            const QString path = folder + sub + pictureName(at, extension);
            if (!entryExists(path))
                continue;
            if (Status status = moves.remove(path); !status)
                return undo(moves, status);
        }
    }
    // A name still taken (a second picture of a page under the other
    // extension) stops the deletion rather than being overwritten.
    for (const QString &sub : kPictureFolders) {
        for (int page = at + 1; page <= count; ++page) {
            if (Status status = renamePicture(moves, folder + sub, page, page - 1, false); !status)
                return undo(moves, status);
        }
    }
    m_heldCount = std::int16_t(count - 1);

    for (int page = at; page <= m_pages.pic.size(); ++page) {
        QString &entry = m_pages.pic[page - 1];
        if (!isPictureEntry(entry))
            continue;
        const QString png = pictureName(page, QStringLiteral(".png"));
        if (QFileInfo::exists(folder + png)) {
            entry = png;
            continue;
        }
        entry = pictureName(page, QStringLiteral(".jpg"));
        if (!QFileInfo::exists(folder + entry))
            reporter().show(QStringLiteral("Bad pic file name at index: ") + QString::number(page),
                            Kind::Warning);
    }
    if (Status status = removeGeneratedPages(moves, folder); !status)
        return undo(moves, status);
    if (Status status = LabToXMLFile(); !status)
        return undo(moves, status);

    const int pages = int(m_pages.text.size());
    SlideIndex = std::int16_t(std::max(1, at < pages ? at : at - 1));
    moves.commit();
    return Status::success();
}

Status clsLab::DeleteSnapshot()
{
    const int at = SlideIndex;
    if (at < 1 || at > m_pages.pic.size())
        return noSuchPage(at, m_pages.pic.size());
    m_pages.pic[at - 1] = kEmpty;
    const QString folder = labPath();
    for (const QString &sub : kPictureFolders) {
        const QString path = folder + sub + pictureName(at, QStringLiteral(".png"));
        if (entryExists(path) && !QFile::remove(path))
            return Status::failure(
                QStringLiteral("The picture %1 could not be deleted.").arg(path));
    }
    return Status::success();
}

// ---- Folder fields -----------------------------------------------------

void clsLab::setFolderFields(const QStringList &parts)
{
    const qsizetype n = parts.size();
    LabType = parts.at(n - 4);
    LabCategory = parts.at(n - 3);
    CurrentFormat =
        parts.at(n - 2) == QLatin1String("Books") ? QStringLiteral("Book") : QStringLiteral("Lab");
    LabName = parts.at(n - 1);
}

Status clsLab::SetLabelsByTag(QString &p)
{
    QStringList parts;
    bool final = false;
    if (Status status = splitBookFolder(p, parts, final); !status) {
        reporter().show(QStringLiteral("SetLabelsByTag Error: ") + status.message(), Kind::Error);
        return status;
    }
    if (final) {
        Version = QStringLiteral("final");
        p = withoutFinal(p);
    }
    QString top = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString &part : parts.mid(0, parts.size() - 4))
        top += part + QLatin1Char('/');
    TopDir = top;
    setFolderFields(parts);
    bookshelfPath.clear();
    return Status::success();
}

Status clsLab::SetLabels(const BookTreeNode &node)
{
    Status status = setLabels(node);
    if (!status)
        reporter().show(QStringLiteral("SetLabels Error: (Folder structure incorrect?) ") +
                            status.message(),
                        Kind::Error);
    return status;
}

Status clsLab::setLabels(const BookTreeNode &node)
{
    QStringList parts;
    bool final = false;
    if (Status status = splitBookFolder(node.tag, parts, final); !status)
        return status;
    if (node.shelfTag.isEmpty() ||
        parts.mid(0, parts.size() - 4) != FileSys::components(node.shelfTag))
        return Status::failure(
            QStringLiteral("\"%1\" is no book four folder levels below its bookshelf.")
                .arg(node.text.isEmpty() ? node.tag : node.text));
    QString shelf = node.shelfTag;
    if (!shelf.endsWith(QLatin1Char('/')))
        shelf += QLatin1Char('/');

    std::int16_t thumbnailHeight = 0, maxWidth = 0, maxHeight = 0;
    if (Status status = readShelfNumber(shelf, QStringLiteral("thumbnailHeight"), thumbnailHeight);
        !status)
        return status;
    if (Status status = readShelfNumber(shelf, QStringLiteral("maxImageWidth"), maxWidth); !status)
        return status;
    if (Status status = readShelfNumber(shelf, QStringLiteral("maxImageHeight"), maxHeight);
        !status)
        return status;

    if (final)
        Version = QStringLiteral("final");
    TopDir = shelf;
    setFolderFields(parts);

    clsVidDisplay &vid = m_app->VidDisplay;
    vid.setThumbnailHeight(thumbnailHeight);
    vid.maxWidth = maxWidth;
    vid.maxHeight = maxHeight;

    Settings &settings = m_app->settings;
    if (settings.maxWidth < 100)
        settings.maxWidth = 640;
    if (settings.maxHeight < 100)
        settings.maxHeight = 640;
    if (settings.thumbnailHeight < 40)
        settings.thumbnailHeight = 300;
    if (vid.maxWidth < 100)
        vid.maxWidth = settings.maxWidth;
    if (vid.maxHeight < 100)
        vid.maxHeight = settings.maxHeight;
    // The getter already answers 300 for a small stored value, so the
    // setting is the floor only in name.
    if (vid.thumbnailHeight() < 10)
        vid.setThumbnailHeight(settings.thumbnailHeight);
    return Status::success();
}

Status clsLab::readShelfNumber(const QString &folder, const QString &key, std::int16_t &value) const
{
    const QString text = m_shelfOptions ? m_shelfOptions->GetShelfOption(folder, key) : QString();
    if (Status status = IShelfOptions::toInteger(text, value); !status)
        return Status::failure(
            QStringLiteral("The shelf option %1: %2").arg(key, status.message()));
    return Status::success();
}

// ---- Picture maintenance -----------------------------------------------

Status clsLab::regenResizePics()
{
    const BusyCursor busy(m_app->MainForm);
    return regenerate();
}

Status clsLab::regenerate()
{
    std::int16_t maxWidth = 0, fullWidth = 0, thumbnailWidth = 0;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("maxImageWidth"), maxWidth); !status)
        return status;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("maxHRWidth"), fullWidth); !status)
        return status;
    if (Status status = readShelfNumber(TopDir, QStringLiteral("thumbnailHeight"), thumbnailWidth);
        !status)
        return status;
    if (maxWidth < 100)
        maxWidth = 640;
    m_app->VidDisplay.maxWidth = maxWidth;
    if (fullWidth < 200)
        fullWidth = 640;
    // A full-size width from 200 to 639 leaves the full-size copies alone.
    const bool capFullSize = fullWidth >= 640;
    // The option's name notwithstanding, it is the thumbnail's width.
    if (thumbnailWidth < 10)
        thumbnailWidth = 300;

    const QString book = labPath();
    const QString highres = book + QStringLiteral("highres/");
    const QString source = QFileInfo(highres).isDir() ? highres : book;
    QString thumbnails = book + QStringLiteral("thumbnails");
    if (Status status = EnsureFolder(thumbnails); !status)
        return status;

    const QStringList names = FileSys::fileNames(source);
    for (const QString &name : names) {
        const bool jpeg = PictureFiles::hasExtension(name, QStringLiteral("jpg"));
        if (!jpeg && !PictureFiles::hasExtension(name, QStringLiteral("png")))
            continue;
        QImage picture;
        if (Status status = PictureFiles::load(source + name, picture); !status)
            return status;
        if (jpeg) {
            // The JPEG page picture itself is left as it is.
            if (capFullSize && picture.width() > fullWidth) {
                picture = PictureFiles::scaledToWidth(picture, fullWidth);
                if (Status status = PictureFiles::save(picture, source + name, kBestQuality);
                    !status)
                    return status;
            }
        } else {
            if (picture.width() > maxWidth)
                picture = PictureFiles::scaledToWidth(picture, maxWidth);
            if (Status status = PictureFiles::save(picture, book + name, kBestQuality); !status)
                return status;
        }
        yield();
        if (Status status = PictureFiles::save(PictureFiles::scaledToWidth(picture, thumbnailWidth),
                                               thumbnails + QLatin1Char('/') + name, kBestQuality);
            !status)
            return status;
        yield();
    }
    return Status::success();
}

Status clsLab::stripLabelsFromPics()
{
    QString current;
    Status status;
    {
        const BusyCursor busy(m_app->MainForm);
        status = stripLabels(current);
    }
    if (!status)
        reporter().show(QStringLiteral("Remove Label Error: ") + status.message() +
                            QLatin1Char(' ') + current,
                        Kind::Error);
    return status;
}

Status clsLab::stripLabels(QString &current)
{
    const QString book = labPath();
    const QString highres = book + QStringLiteral("highres/");
    // Before the first picture the folder is what the message names.
    current = highres;
    if (!QFileInfo(highres).isDir())
        return Status::failure(QStringLiteral("The book has no folder of full-size pictures."));
    const QStringList fullSize = FileSys::fileNames(highres);
    for (const QString &name : fullSize) {
        if (!PictureFiles::hasExtension(name, QStringLiteral("jpg")))
            continue;
        current = highres + name;
        if (Status status = FileSys::copyFile(current, book + name, true); !status)
            return status;
        yield();
    }
    yield();

    const clsVidDisplay &vid = m_app->VidDisplay;
    const QStringList pages = FileSys::fileNames(book);
    for (const QString &name : pages) {
        if (!PictureFiles::hasExtension(name, QStringLiteral("jpg")))
            continue;
        current = book + name;
        QImage picture;
        if (Status status = PictureFiles::load(current, picture); !status)
            return status;
        // A limit that was never set is no limit: a picture of no height
        // helps nobody.
        if (vid.maxHeight >= 1 && picture.height() > vid.maxHeight) {
            picture = PictureFiles::scaledToHeight(picture, vid.maxHeight);
            if (Status status = PictureFiles::save(picture, current, kBestQuality); !status)
                return status;
        }
        yield();
        if (vid.maxWidth >= 1 && picture.width() > vid.maxWidth) {
            picture = PictureFiles::scaledToWidth(picture, vid.maxWidth);
            if (Status status = PictureFiles::save(picture, current, kBestQuality); !status)
                return status;
        }
        yield();
    }
    return Status::success();
}

Status clsLab::recompress()
{
    const double quality = std::nearbyint(m_app->VidDisplay.compression());
    const QString book = labPath();
    const QStringList names = FileSys::fileNames(book);
    for (const QString &name : names) {
        if (!PictureFiles::hasExtension(name, QStringLiteral("jpg")))
            continue;
        QImage picture;
        if (Status status = PictureFiles::load(book + name, picture); !status)
            return status;
        yield();
        if (Status status = PictureFiles::save(picture, book + name, quality); !status)
            return status;
        yield();
    }
    return Status::success();
}

// ---- The older plain-text layout ---------------------------------------

Status clsLab::ReadLabXml(const QString &folder)
{
    QString content;
    if (Status status = CharsetConverter::readTextFile(
            FileSys::resolveName(folder, QStringLiteral("lab.xml")), content);
        !status)
        return status;
    const clsLab before = *this;
    const QStringList lines = CharsetConverter::splitLines(content);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().contains(QLatin1String("<slide>"), Qt::CaseInsensitive))
            continue;
        QString note, pic;
        bool closed = false;
        // <author>, <email>, <revname> and <revemail> lines are passed over.
        for (++i; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line == QLatin1String("</slide>")) {
                closed = true;
                break;
            }
            if (const QString value = GetTagText(line, QStringLiteral("note")); !value.isEmpty())
                note = value;
            if (const QString value = GetTagText(line, QStringLiteral("pic")); !value.isEmpty())
                pic = value;
        }
        if (!closed) {
            *this = before;
            const QString message = QStringLiteral("Unclosed item in Lab.xml");
            reporter().show(message, Kind::Error);
            return Status::failure(message);
        }
        if (Status status = NextSlideNoSave(); !status) {
            *this = before;
            return status;
        }
        setCurrentText(note.isEmpty() ? kEmpty : note);
        setCurrentPic(pic.isEmpty() ? kEmpty : pic);
    }
    NextSlideNoSave();
    SlideIndex = 1;
    return Status::success();
}

QString clsLab::GetTagText(const QString &line, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype start = line.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end =
        line.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), from, Qt::CaseInsensitive);
    if (end < 0) {
        reporter().show(QStringLiteral("Unclosed ") + tag + QStringLiteral(" tag in Lab.xml"),
                        Kind::Error);
        return {};
    }
    return line.mid(from, end - from);
}

Status clsLab::ReadLabTxt(const QString &folder)
{
    QString content;
    if (Status status = CharsetConverter::readTextFile(
            FileSys::resolveName(folder, QStringLiteral("lab.txt")), content);
        !status)
        return status;
    const clsLab before = *this;
    const QStringList lines = CharsetConverter::splitLines(content);
    for (QString line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (Status status = NextSlideNoSave(); !status) {
            *this = before;
            return status;
        }
        setCurrentText(line);
        // The old layout wrote the number with a leading blank.
        setCurrentPic(QStringLiteral("pic ") + QString::number(SlideIndex) +
                      QStringLiteral(".png"));
    }
    NextSlideNoSave();
    return Status::success();
}

Status clsLab::WriteLabXml(const QString &folder)
{
    QStringList lines{QStringLiteral("<?xml version='1.0'?>"), QStringLiteral("<xml>")};
    if (CurrentFormat == QLatin1String("Lab")) {
        const auto hasValue = [](const QString &value) {
            return !value.isEmpty() && value != kEmpty;
        };
        for (int page = 1; page < m_pages.text.size(); ++page) {
            lines << QStringLiteral("<slide>");
            if (const QString text = textAt(m_pages.text, page); hasValue(text))
                lines << QStringLiteral("  <note>") + text + QStringLiteral("</note>");
            if (const QString pic = textAt(m_pages.pic, page); hasValue(pic))
                lines << QStringLiteral("  <pic>") + pic + QStringLiteral("</pic>");
            lines << QStringLiteral("</slide>");
        }
    }
    lines << QStringLiteral("</xml>");
    return CharsetConverter::writeUtf8File(FileSys::join(folder, QStringLiteral("lab.xml")),
                                           lines.join(QStringLiteral("\r\n")) +
                                               QStringLiteral("\r\n"));
}

QString clsLab::ExtractBodyText(QString &s)
{
    const QString given = s;
    const qsizetype open = s.indexOf(QLatin1String("<BODY>"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return s;
    const qsizetype from = open + 6;
    const qsizetype close = s.indexOf(QLatin1String("</BODY>"), from, Qt::CaseInsensitive);
    if (close < 0) {
        s = s.mid(from);
        return given;
    }
    s = s.mid(from, close - from);
    return s.trimmed();
}

} // namespace qfm
