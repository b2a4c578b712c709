#pragma once

#include "core/AppState.h"
#include "core/ShelfSearch.h"
#include "core/windows/frmSearchResults.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace qfm {

class IShelfTreeHost;
class ShelfTree;

/// The full-text search of the local books in the bookshelf tree: asks for
/// the search, searches every book's plain text in tree order and lists the
/// hits in the results window, which opens a hit's page in the browser pane.
class SearchCommand : public QObject {
    Q_OBJECT
public:
    /// Asks for a search; nothing when the user cancels.
    using RequestDialog = std::function<std::optional<SearchRequest>()>;

    SearchCommand(AppState &app, ShelfTree &tree, IShelfTreeHost &host, QWidget *window,
                  QObject *parent = nullptr);
    ~SearchCommand() override;

    /// The command of the Find menu item and Ctrl+F.
    void mnuFind_Click();
    /// The search itself, with the request the dialog would give.
    void runSearch(const SearchRequest &request);

    /// Replaces the search dialog (tests script it).
    void setRequestDialog(RequestDialog dialog) { m_dialog = std::move(dialog); }

    /// The results window; null before the first search.
    frmSearchResults *resultsWindow() const { return m_results; }

    /// The local books of the tree, in tree order: nodes pictured "lab" or
    /// "book1" whose tag is not a web address, with the texts of their
    /// shelf, type and category nodes.
    static QList<SearchBook> booksInTree(const ShelfTree &tree);

private:
    std::optional<SearchRequest> askRequest();

    AppState &m_app;
    ShelfTree &m_tree;
    IShelfTreeHost &m_host;
    QWidget *m_window;
    RequestDialog m_dialog;
    QPointer<frmSearchResults> m_results;
};

} // namespace qfm
