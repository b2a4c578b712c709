#pragma once

#include "core/ShelfSearch.h"
#include "core/LanguageTexts.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qfm {

/// Asks for a search of the bookshelves: the text, all words or the exact
/// phrase, books or pages. Enter is OK, Esc Cancel.
class frmSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmSearch(const LanguageTexts &texts, QWidget *parent = nullptr);

    /// What the controls ask for. The search type compares the combo's
    /// text with "All Words".
    SearchRequest request() const;

private:
    void cboSearchType_Changed();

    QLineEdit *txtSearch = nullptr;
    QComboBox *cboSearchType = nullptr;
    QRadioButton *optFindBook = nullptr;
    QRadioButton *optFindPage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm
