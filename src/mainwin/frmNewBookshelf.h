#pragma once

#include "core/AppState.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace qfm {

class ShelfTree;

/// The new-bookshelf dialog: the shelf's name and folder (typed or picked
/// in the folder tree), its template and whether pictures keep a full-size
/// copy. OK makes the shelf (`CreateBookshelf`) and closes; a refusal keeps
/// the dialog open.
class frmNewBookshelf : public QDialog {
    Q_OBJECT
public:
    /// Opens the template chooser; the chosen template, or nothing on Cancel.
    using TemplateChooser = std::function<std::optional<QString>()>;

    frmNewBookshelf(AppState &app, ShelfTree &tree, TemplateChooser chooser, QWidget *parent = nullptr);

    /// The chosen template; empty for the default templates.
    const QString &templateName() const { return m_templateName; }
    void setTemplateName(const QString &name, const QString &caption);

    /// The OK button's work; public for tests.
    void okClicked();

private:
    void changeTemplate();
    void folderClicked();

    AppState &m_app;
    ShelfTree &m_tree;
    TemplateChooser m_chooser;
    QString m_templateName;
    QLineEdit *text1_0 = nullptr; // folder
    QLineEdit *text1_1 = nullptr; // name
    QTreeView *FolderTreeview1 = nullptr;
    QFileSystemModel *m_folders = nullptr;
    QLabel *lblBookshelfTemplate = nullptr;
    QPushButton *btnChange = nullptr;
    QCheckBox *chkSaveHighRes = nullptr;
    QPushButton *Command1_0 = nullptr; // OK
    QPushButton *Command1_1 = nullptr; // Cancel
};

} // namespace qfm
