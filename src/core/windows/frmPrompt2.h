#pragma once

#include "core/AppState.h"
#include "core/ZipFiles.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace qfm {

/// The import dialog: chooses the bookshelf that a zip archive dropped on
/// the bookshelf tree is unpacked into. OK stays disabled until a shelf is
/// chosen; the work is `ImportArchiveIntoShelf`.
class frmPrompt2 : public QDialog {
    Q_OBJECT
public:
    /// `zipFile` is the archive to unpack; `tree` is the main window's
    /// bookshelf tree, reloaded after the unpacking.
    frmPrompt2(AppState &app, IShelfTree &tree, const QString &zipFile, QWidget *parent = nullptr);

    const QString &zipFile() const { return m_zipFile; }

private:
    void okClicked();
    void selectionChanged();

    AppState &m_app;
    IShelfTree &m_tree;
    QString m_zipFile;
    QLabel *lblPrompt1 = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm
