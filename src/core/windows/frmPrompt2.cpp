/*
 * Lets the user pick one bookshelf to unpack a zip archive into. The list is filled from
 * ImportShelfNames, and OK is enabled only while a row is selected. okClicked hands the archive
 * and the chosen shelf's name to ImportArchiveIntoShelf. The dialog closes only when that call
 * reports success; otherwise it stays open for another choice or Cancel.
 */
#include "core/windows/frmPrompt2.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qfm {

frmPrompt2::frmPrompt2(AppState &app, IShelfTree &tree, const QString &zipFile, QWidget *parent)
    : QDialog(parent), m_app(app), m_tree(tree), m_zipFile(zipFile)
{
    setObjectName(QStringLiteral("frmPrompt2"));
    // The caption bar of the old window is the title bar here.
    setWindowTitle(QStringLiteral("cbks"));
    lblPrompt1 = new QLabel(this);
    lblPrompt1->setObjectName(QStringLiteral("lblPrompt1"));
    lblPrompt1->setTextFormat(Qt::PlainText);
    lblPrompt1->setWordWrap(true);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    const OkCancelRow okCancel = MakeOkCancelRow(this, true);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt1);
    layout->addWidget(List1, 1);
    layout->addLayout(okCancel.row);
    resize(320, 280);

    connect(List1, &QListWidget::itemSelectionChanged, this, &frmPrompt2::selectionChanged);
    connect(btnOK, &QPushButton::clicked, this, &frmPrompt2::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, m_app.LangTexts);
    // Names, not ids: set after the translation.
    lblPrompt1->setText(QFileInfo(m_zipFile).fileName());
    List1->addItems(ImportShelfNames(m_app.Bookshelves));
    // Starting with no row current and nothing selected forces an explicit choice; the direct
    // selectionChanged call sets OK's state even if no selection signal fired.
    List1->setCurrentRow(-1);
    List1->clearSelection();
    selectionChanged();
}

void frmPrompt2::selectionChanged()
{
    btnOK->setEnabled(!List1->selectedItems().isEmpty());
}

void frmPrompt2::okClicked()
{
    const QList<QListWidgetItem *> selected = List1->selectedItems();
    // Guards a click that arrives with nothing selected.
    if (selected.isEmpty())
        return;
    // The wait cursor covers the unpacking call and is removed whatever its result.
    setCursor(Qt::WaitCursor);
    // The shelf is passed by its shown name, the text of the first selected row.
    const bool done = ImportArchiveIntoShelf(m_app, m_tree, m_zipFile, selected.first()->text());
    unsetCursor();
    if (done)
        accept();
}

} // namespace qfm
