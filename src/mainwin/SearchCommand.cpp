/*
 * Runs the find command by asking for a request through an injected dialog or `frmSearch`,
 * checking its text, collecting the tree's book nodes and searching them. The results go into a
 * results window that is made once and reused. That window's request for a new search is queued
 * back to `mnuFind_Click`, so the dialog opens only after the signal's handler has returned. The
 * destructor deletes the results window if it still exists.
 */
#include "mainwin/SearchCommand.h"

#include "core/windows/frmSearch.h"
#include "core/windows/frmSearchResults.h"
#include "mainwin/IShelfTreeHost.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/WebAddress.h"

namespace qfm {

SearchCommand::SearchCommand(AppState &app, ShelfTree &tree, IShelfTreeHost &host, QWidget *window,
                             QObject *parent)
    : QObject(parent), m_app(app), m_tree(tree), m_host(host), m_window(window)
{
}

SearchCommand::~SearchCommand()
{
    // `data()` is null once the window has been deleted elsewhere, and deleting null does nothing.
    delete m_results.data();
}

QList<SearchBook> SearchCommand::booksInTree(const ShelfTree &tree)
{
    QList<SearchBook> books;
    for (const ShelfNode &node : tree.nodes()) {
        const QString image = node.image();
        // Only nodes whose image is "lab" or "book1" count as books.
        if (image != QLatin1String("lab") && image != QLatin1String("book1"))
            continue;
        const QString tag = node.tag();
        // Empty tags and web addresses are skipped, so only books that have a folder tag are
        // searched.
        if (tag.isEmpty() || isWebAddress(tag) || tag.contains(QLatin1String("http://")))
            continue;
        // Book, format, category, type, shelf.
        const ShelfNode category = node.parent().parent();
        const ShelfNode type = category.parent();
        const ShelfNode shelf = type.parent();
        books.append(SearchBook{node.text(), shelf.text(), type.text(), category.text(), tag});
    }
    return books;
}

std::optional<SearchRequest> SearchCommand::askRequest()
{
    if (m_dialog)
        return m_dialog();
    frmSearch dialog(m_app.LangTexts, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}

void SearchCommand::mnuFind_Click()
{
    const std::optional<SearchRequest> request = askRequest();
    if (request)
        runSearch(*request);
}

void SearchCommand::runSearch(const SearchRequest &request)
{
    // Empty text ends the command silently, while text that is too short tells the user why.
    switch (ShelfSearch::checkText(request.text)) {
    case ShelfSearch::Check::Empty:
        return;
    case ShelfSearch::Check::TooShort:
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3002")));
        return;
    case ShelfSearch::Check::Ok:
        break;
    }
    if (!m_results) {
        m_results = new frmSearchResults(
            m_app.LangTexts, [this] { return m_app.PageView; },
            [this](const QString &page) { m_host.showPage(page); }, m_window);
        connect(m_results, &frmSearchResults::newSearchRequested, this, &SearchCommand::mnuFind_Click,
                Qt::QueuedConnection);
    }
    const QList<SearchBook> books = booksInTree(m_tree);
    QList<SearchHit> hits;
    // The busy pointer lives only inside the lambda, so it is gone before any message or the
    // results window appears.
    const Status searched = [&] {
        BusyPointer busy(m_app.MainForm);
        return ShelfSearch(request).run(books, hits);
    }();
    // The list starts empty for every search.
    m_results->fill(request.pageMode, books, hits);
    // On failure the list is already filled with the hits gathered so far, but the window is not
    // shown; only the error is reported.
    if (!searched) {
        m_app.reporter->show(QStringLiteral("mnuFind Click: ") + searched.message(),
                             MessageReporter::Kind::Error);
        return;
    }
    m_results->show();
    m_results->raise();
    m_results->activateWindow();
}

} // namespace qfm
