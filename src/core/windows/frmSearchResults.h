#pragma once

#include "core/LanguageTexts.h"
#include "core/ShelfSearch.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace qfm {

/// The modeless list of search hits, kept above other windows. Double-click
/// (or Enter) on a hit opens its page; New Search asks for another search.
class frmSearchResults : public QDialog {
    Q_OBJECT
public:
    /// `pageView` tells the page view in force when a hit is picked;
    /// `showPage` shows a page in the main window's browser pane.
    frmSearchResults(const LanguageTexts &texts, std::function<QString()> pageView,
                     std::function<void(const QString &)> showPage, QWidget *parent = nullptr);

    /// Empties the list and fills it with the hits: title, bookshelf, topic,
    /// subtopic and, in page mode, the page number. A row's data holds the
    /// book folder and the page.
    void fill(bool pageMode, const QList<SearchBook> &books, const QList<SearchHit> &hits);

    QTreeWidget *list() const { return ListView1; }
    /// Opens the page of a row, as a double-click does.
    void pickHit(QTreeWidgetItem *item);

signals:
    void newSearchRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const LanguageTexts &m_texts;
    std::function<QString()> m_pageView;
    std::function<void(const QString &)> m_showPage;
    QTreeWidget *ListView1 = nullptr;
    QPushButton *btnNewSearch = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm
