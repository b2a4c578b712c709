/*
 * Edits the web bookshelves as a two-column grid filled from the configuration file. m_filling
 * marks cell writes made by code so that only user edits and deletions set m_changed. OK without
 * changes simply closes. With changes it rebuilds m_app.Bookshelves from the grid's rows, saves
 * the settings and closes. A rebuild that fails leaves the old list and the dialog open.
 */
#include "mainwin/frmWebBookshelves.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/GridTyping.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qfm {

frmWebBookshelves::frmWebBookshelves(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmWebBookshelves"));
    setWindowTitle(QStringLiteral("wbks"));
    fg2 = new QTableWidget(0, 2, this);
    fg2->setObjectName(QStringLiteral("fg2"));
    fg2->horizontalHeader()->setStretchLastSection(true);
    fg2->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fg2->setSelectionBehavior(QAbstractItemView::SelectRows);
    fg2->setSelectionMode(QAbstractItemView::SingleSelection);
    new GridTyping(fg2);
    btnAdd = new QPushButton(QStringLiteral("adnw"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDel = new QPushButton(QStringLiteral("del"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDel);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fg2, 1);
    layout->addLayout(buttons);
    resize(560, 320);

    TranslateForm(this, m_app.LangTexts);
    // Set after TranslateForm; the title column's heading comes from the language texts, the
    // second is fixed.
    fg2->setHorizontalHeaderLabels({m_app.GetLangText(QStringLiteral("ttl")), QStringLiteral("URL")});
    fg2->setColumnWidth(0, 200);

    // Loading the stored rows must not count as an edit, so itemChanged is ignored while m_filling
    // is set.
    m_filling = true;
    const QList<WebShelfRow> stored = ReadWebShelfRows(m_app.XmlConfig.path());
    fg2->setRowCount(int(stored.size()));
    for (int i = 0; i < stored.size(); ++i)
        setRow(i, stored.at(i));
    m_filling = false;

    // Connected after the fill; from here only writes made outside m_filling set m_changed.
    connect(fg2, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            m_changed = true;
    });
    connect(btnAdd, &QPushButton::clicked, this, &frmWebBookshelves::addRow);
    connect(btnDel, &QPushButton::clicked, this, &frmWebBookshelves::deleteRow);
    connect(btnOK, &QPushButton::clicked, this, &frmWebBookshelves::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmWebBookshelves::setRow(int row, const WebShelfRow &shelf)
{
    fg2->setItem(row, 0, new QTableWidgetItem(shelf.title));
    fg2->setItem(row, 1, new QTableWidgetItem(shelf.url));
}

// A cell without an item yields an empty string.
QList<WebShelfRow> frmWebBookshelves::rows() const
{
    QList<WebShelfRow> result;
    for (int row = 0; row < fg2->rowCount(); ++row) {
        const QTableWidgetItem *title = fg2->item(row, 0);
        const QTableWidgetItem *url = fg2->item(row, 1);
        result.append({title ? title->text() : QString(), url ? url->text() : QString()});
    }
    return result;
}

// A new blank row does not set m_changed: with nothing else changed, OK closes without a rebuild,
// but typing into the row counts.
void frmWebBookshelves::addRow()
{
    m_filling = true;
    const int row = fg2->rowCount();
    fg2->insertRow(row);
    setRow(row, {});
    m_filling = false;
    // Puts the cursor on the new row's title cell.
    fg2->setCurrentCell(row, 0);
}

void frmWebBookshelves::deleteRow()
{
    // The grid makes its first cell current as soon as it has the focus, so
    // the current row is no choice of the user's; a selected row is.
    const QModelIndexList chosen = fg2->selectionModel()->selectedRows();
    if (chosen.isEmpty())
        return;
    // Single selection allows at most one selected row, and its removal always counts as a change.
    fg2->removeRow(chosen.first().row());
    m_changed = true;
}

// Moving focus back to the grid closes an open cell editor, which commits its text and fires
// itemChanged before m_changed is read.
void frmWebBookshelves::okClicked()
{
    // An edit still open in a cell counts.
    if (QWidget *editor = fg2->focusWidget(); editor && editor != fg2)
        fg2->setFocus();
    if (!m_changed) {
        accept();
        return;
    }
    clsHash rebuilt;
    // Builds into a separate hash, so a failure leaves m_app.Bookshelves as it was and the dialog
    // open.
    if (const Status built = RebuildBookshelves(m_app.Bookshelves, rows(), m_app.LangTexts, rebuilt);
        !built) {
        m_app.reporter->show(built.message(), MessageReporter::Kind::Warning);
        return;
    }
    // Replaced only after a successful rebuild.
    m_app.Bookshelves = rebuilt;
    // Saved now: the dialog reads the file when it opens next.
    if (const Status saved = SaveSettings(m_app); !saved)
        m_app.reporter->show(saved.message(), MessageReporter::Kind::Error);
    // Shown even after a failed save; the rebuilt list stays in m_app and the dialog closes.
    m_app.reporter->show(m_app.GetLangText(QStringLiteral("rstt")));
    accept();
}

} // namespace qfm
