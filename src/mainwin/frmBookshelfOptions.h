#pragma once

#include "core/AppState.h"
#include "publish/BookshelfOptionsForm.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace qfm {

/// The bookshelf options dialog: a shelf's descriptive texts, picture
/// limits, options and template. The opener fills it from the shelf's
/// options file (`showOptions`); OK saves through `SaveBookshelfOptions`,
/// regenerating the shelf when another template was chosen.
class frmBookshelfOptions : public QDialog {
    Q_OBJECT
public:
    using TemplateChooser = std::function<std::optional<QString>()>;

    frmBookshelfOptions(AppState &app, TemplateChooser chooser, RegenerateShelfFunction regenerate,
                        QWidget *parent = nullptr);

    /// Sets the shelf and puts what its options file holds into the
    /// controls; a missing element leaves its control as it is.
    void showOptions(const QString &shelfName, const QString &shelfFolder, const BookshelfOptionsView &view);

    /// The controls' values as OK hands them on.
    BookshelfOptionsEdit edit() const;

    QString shelfName;
    QString shelfFolder;
    QString templateName;
    QString newTemplateName;

    /// The OK button's work; public for tests.
    void okClicked();

private:
    void changeTemplate();

    AppState &m_app;
    TemplateChooser m_chooser;
    RegenerateShelfFunction m_regenerate;
    QTabWidget *UniTab1 = nullptr;
    QLineEdit *txtDescription = nullptr;
    QLineEdit *txtAuthor = nullptr;
    QComboBox *cboCopyright = nullptr;
    QLineEdit *txtCopyrightYear = nullptr;
    QLineEdit *txtCopyrightOwner = nullptr;
    QLineEdit *txtBookshelfURL = nullptr;
    QLineEdit *txtHomeURL = nullptr;
    QLineEdit *txtAdsense = nullptr;
    QCheckBox *optSaveHighRes = nullptr;
    QCheckBox *optFeedBack = nullptr;
    QLineEdit *txtMaxImgWdth = nullptr;
    QLineEdit *txtMaxImgHght = nullptr;
    QLineEdit *txtThumbHeight = nullptr;
    QLineEdit *txtMaxHRWidth = nullptr;
    QSlider *comp = nullptr;
    QLabel *lblTemplate = nullptr;
    QPushButton *btnChange = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm
