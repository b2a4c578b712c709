/*
 * Reads and writes the fields of the book's current page, moves between pages and saves the book
 * every few pages. Each field is its own list, one item per page, and `SlideIndex` is the 1-based
 * page number into all of them. Getters read the item at `SlideIndex` through `textAt`, `itemAt`
 * or `growingItem`. Setters replace it through `setItem`, which checks the page against that
 * list's length. Moving past the last page appends an item to every list in `addPageAtEnd`.
 * `m_heldCount` caches the page count, capped at `kMaxPage`, and `setItem` compares pages against
 * it.
 */
#include "book/clsLab.h"

#include "book/clsLabInternal.h"
#include "core/AppState.h"

#include <algorithm>

namespace qfm {

using namespace labinternal;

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
    // Any value below 3, zero and negatives included, is replaced by 7 and stored, so later calls
    // also return 7.
    if (m_displaySecs < 3)
        m_displaySecs = 7;
    return m_displaySecs;
}

std::int16_t clsLab::MaxCount()
{
    // Refreshes `m_heldCount` as well as returning it; a book with more pages than `kMaxPage`
    // reports `kMaxPage`.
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
    // A page outside 1..list length fails without touching the list. For example, with four items
    // and page 2, item 2 is removed and the new value is inserted back at index 1, so the order is
    // kept.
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
    // `ok` is false only for a page number below 1; a page past the end of the list still counts
    // as found.
    if (ok)
        *ok = SlideIndex >= 1;
    if (SlideIndex < 1)
        return {};
    if (list.size() >= SlideIndex)
        return list.at(SlideIndex - 1);
    // A single empty item is appended per call, even when the list is more than one item short;
    // the result is empty either way.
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
    // An empty text stored for a page stands for the default width. A page with no item at all
    // gives an invalid QVariant instead.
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
    // Unlike `growingItem`, this const getter never appends; a page past the list's end just reads
    // empty.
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
    // Recounted after the text item is appended, so the new page is included in the count.
    m_heldCount = std::int16_t(std::min<qsizetype>(m_pages.text.size(), kMaxPage));
    // Width and height start at their defaults rather than empty text, unlike every other field.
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
    // Only one page is added, even when `index` lies several pages past the end.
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
    // Moving onto a page that already exists does not advance the autosave count.
    if (SlideIndex <= m_pages.text.size())
        return Status::success();
    addPageAtEnd();
    return AutoSaveTick();
}

Status clsLab::AutoSaveTick()
{
    // Counts new pages: calls one to three pass, and the fourth resets the count and writes the
    // book. A failed write is returned to the caller.
    if (++m_autoSaveCount <= 3)
        return Status::success();
    m_autoSaveCount = 0;
    return LabToXMLFile();
}

} // namespace qfm
