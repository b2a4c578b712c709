#pragma once

#include "core/AppState.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace qfm {

class IBrowserPane;

/// The template chooser: the templates of the program's library with a
/// preview of each one's `index.htm` and its description. The opener reads
/// the choice after OK.
class frmSelectTemplate : public QDialog {
    Q_OBJECT
public:
    using BrowserFactory = std::function<std::unique_ptr<IBrowserPane>(QWidget *parent)>;

    frmSelectTemplate(AppState &app, const BrowserFactory &browser, QWidget *parent = nullptr);
    ~frmSelectTemplate() override;

    /// The template chosen: the text of the list.
    QString chosenTemplate() const;
    IBrowserPane &preview() const { return *m_preview; }

private:
    void templateSelected();

    AppState &m_app;
    std::unique_ptr<IBrowserPane> m_preview;
    QComboBox *Combo1 = nullptr;
    QPlainTextEdit *txtDescription = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *Command1 = nullptr;
};

} // namespace qfm
