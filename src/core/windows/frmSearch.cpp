/*
 * Asks for a search. It gathers the search text, an "All Words" or "Exact Phrase" type and a
 * choice of books or pages, and request() turns the controls into a SearchRequest. Choosing "Exact
 * Phrase" forces page mode and disables the book option, and any other type enables it again. The
 * two type items are added after TranslateForm, so their English texts stay exact for the
 * comparisons in request() and cboSearchType_Changed.
 */
#include "core/windows/frmSearch.h"

#include "core/windows/FormTranslator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qfm {

frmSearch::frmSearch(const LanguageTexts &texts, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("fdft"));
    auto *Label1 = new QLabel(QStringLiteral("sfor"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    auto *Label2 = new QLabel(QStringLiteral("usng"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    cboSearchType = new QComboBox(this);
    cboSearchType->setObjectName(QStringLiteral("cboSearchType"));
    optFindBook = new QRadioButton(QStringLiteral("fmts"), this);
    optFindBook->setObjectName(QStringLiteral("optFindBook"));
    optFindPage = new QRadioButton(QStringLiteral("fmat"), this);
    optFindPage->setObjectName(QStringLiteral("optFindPage"));
    // Page search is checked from the start.
    optFindPage->setChecked(true);
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default and Cancel is not auto-default, so Enter runs the search even while Cancel
    // has the focus.
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel = new QPushButton(QStringLiteral("cncl"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtSearch, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cboSearchType, 1, 1);
    auto *options = new QHBoxLayout;
    options->addWidget(optFindBook);
    options->addWidget(optFindPage);
    options->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addLayout(buttons);
    resize(420, 150);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this, texts);
    // The two search types are compared by their texts: never translated.
    cboSearchType->addItems({QStringLiteral("All Words"), QStringLiteral("Exact Phrase")});
    // Index 0 is "All Words"; the change handler is connected only after this, so the book option
    // starts enabled.
    cboSearchType->setCurrentIndex(0);
    connect(cboSearchType, &QComboBox::currentTextChanged, this, &frmSearch::cboSearchType_Changed);
    txtSearch->setFocus();
}

SearchRequest frmSearch::request() const
{
    SearchRequest request;
    request.text = txtSearch->text();
    request.pageMode = optFindPage->isChecked();
    // Any type other than "All Words" means the exact phrase; pageMode false means a search for
    // books.
    request.allWords = cboSearchType->currentText() == QLatin1String("All Words");
    return request;
}

void frmSearch::cboSearchType_Changed()
{
    // The page option is checked before the book option is disabled, so a disabled option is never
    // left checked.
    if (cboSearchType->currentText() == QLatin1String("Exact Phrase")) {
        optFindPage->setChecked(true);
        optFindBook->setEnabled(false);
    } else {
        // Enabling books again leaves whichever option is checked as it was.
        optFindBook->setEnabled(true);
    }
}

} // namespace qfm
