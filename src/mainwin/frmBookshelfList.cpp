/*
 * Shows the given entries in a multi-selection list with OK and Cancel, and gives back the chosen
 * rows by index. The cancel flag in `AppState` links the dialog to its caller: the constructor
 * clears it and Cancel sets it before rejecting, so the caller can read the flag once the dialog
 * has closed.
 */
#include "mainwin/frmBookshelfList.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qfm {

frmBookshelfList::frmBookshelfList(AppState &app, const QStringList &entries, QWidget *parent)
    : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmBookshelfList"));
    setWindowTitle(QStringLiteral("bks"));
    // Cleared before any widget is made, so a Cancel from an earlier dialog does not carry over.
    m_app.cancel.clear();
    Label1 = new QLabel(QStringLiteral("strg"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // Each click toggles a row, with no modifier key needed.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    const OkCancelRow okCancel = MakeOkCancelRow(this, false);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(List1, 1);
    layout->addLayout(okCancel.row);
    resize(360, 320);

    TranslateForm(this, m_app.LangTexts);
    List1->addItems(entries);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_app.cancel.cancel();
        reject();
    });
}

QList<int> frmBookshelfList::selectedRows() const
{
    QList<int> rows;
    // Rows come back in list order whatever the order of clicks: selecting row 3 and then row 0
    // gives [0, 3]. No selection gives an empty list.
    for (int row = 0; row < List1->count(); ++row)
        if (List1->item(row)->isSelected())
            rows.append(row);
    return rows;
}

} // namespace qfm
