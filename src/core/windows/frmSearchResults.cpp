/*
 * A modeless list of search hits that stays above other windows. fill() rebuilds the columns and
 * rows and stores each hit's book folder and page on the row's first column under two private item
 * roles. When a row is activated, pickHit reads them back, combines them with the page view from
 * pageView through searchHitPage, and passes the result to showPage. New Search closes the window
 * before it emits newSearchRequested. Widths are given in twips and divided by kTwipsPerPixel.
 */
#include "core/windows/frmSearchResults.h"

#include "core/Twips.h"
#include "core/windows/FormTranslator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace qfm {

namespace {

// Both roles lie above Qt::UserRole, so they never clash with Qt's own item data; they are set on
// column 0 only.
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kPageRole = Qt::UserRole + 2;

} // namespace

frmSearchResults::frmSearchResults(const LanguageTexts &texts, std::function<QString()> pageView,
                                   std::function<void(const QString &)> showPage, QWidget *parent)
    : QDialog(parent), m_texts(texts), m_pageView(std::move(pageView)), m_showPage(std::move(showPage))
{
    setObjectName(QStringLiteral("frmSearchResults"));
    setWindowTitle(QStringLiteral("srs"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Modeless, so the main window stays usable while the hits are open.
    setModal(false);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnNewSearch = new QPushButton(QStringLiteral("news"), this);
    btnNewSearch->setObjectName(QStringLiteral("btnNewSearch"));
    btnNewSearch->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNewSearch);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListView1, 1);
    layout->addLayout(buttons);
    // Only the height follows the user.
    setFixedWidth(8200 / kTwipsPerPixel);
    // The width stays fixed; only the starting height is set here.
    resize(width(), 400);

    connect(ListView1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { pickHit(item); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(btnNewSearch, &QPushButton::clicked, this, [this] {
        // The window is closed before the signal reaches its handlers.
        close();
        emit newSearchRequested();
    });
    TranslateForm(this, m_texts);
}

void frmSearchResults::fill(bool pageMode, const QList<SearchBook> &books, const QList<SearchHit> &hits)
{
    // clear() deletes the old rows, so item pointers kept from an earlier fill become invalid.
    ListView1->clear();
    QStringList headers;
    // The header texts are looked up on each fill, so they follow the language in force; the page
    // column exists only in page mode.
    for (const char *id : {"ttl", "pbookshelf", "tpc", "stpc"})
        headers << m_texts.GetLangText(QLatin1String(id));
    if (pageMode)
        headers << m_texts.GetLangText(QStringLiteral("pagenum"));
    ListView1->setColumnCount(int(headers.size()));
    ListView1->setHeaderLabels(headers);
    // Only the title column gets a set width; the others keep their default widths.
    ListView1->setColumnWidth(0, 3000 / kTwipsPerPixel);

    QList<QTreeWidgetItem *> rows;
    rows.reserve(hits.size());
    for (const SearchHit &hit : hits) {
        // hit.book must be a valid index into books.
        const SearchBook &book = books.at(hit.book);
        QStringList columns{book.title, book.shelf, book.type, book.category};
        if (pageMode)
            columns << QString::number(hit.page);
        auto *row = new QTreeWidgetItem(columns);
        row->setData(0, kFolderRole, book.folder);
        // The page is stored in book mode too, where it is not shown.
        row->setData(0, kPageRole, hit.page);
        rows.append(row);
    }
    ListView1->addTopLevelItems(rows);
}

void frmSearchResults::pickHit(QTreeWidgetItem *item)
{
    // With no item or no showPage callback, picking does nothing.
    if (!item || !m_showPage)
        return;
    const QString folder = item->data(0, kFolderRole).toString();
    const int page = item->data(0, kPageRole).toInt();
    // Without a pageView callback an empty page view is passed.
    m_showPage(searchHitPage(folder, m_pageView ? m_pageView() : QString(), page));
}

void frmSearchResults::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // On each resize the list is pinned to a width slightly under the dialog's fixed width, which
    // leaves room for the margins.
    ListView1->setFixedWidth(8000 / kTwipsPerPixel);
}

} // namespace qfm
