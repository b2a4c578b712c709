#pragma once

#include "core/AppState.h"
#include "core/LanguageFile.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace qfm {

/// The language-file editor: every message id with its English text and
/// the text of the target language, edited in place in the third column.
/// OK writes the target's "program.xml"; nothing is written before.
class frmLanguage : public QDialog {
    Q_OBJECT
public:
    /// Asks for the code of a new language; an empty answer cancels.
    using CodePrompt = std::function<QString()>;

    explicit frmLanguage(AppState &app, QWidget *parent = nullptr);

    /// Replaces the prompt for a new language's code (tests script it).
    void setCodePrompt(CodePrompt prompt) { m_prompt = std::move(prompt); }

    const LanguageFile &file() const { return m_file; }

private:
    void Combo1_Activated(int index);
    bool chooseTarget(const QString &code);
    void fillTargetColumn();
    void btnOK_Click();
    QString askCode();

    AppState &m_app;
    LanguageFile m_file;
    CodePrompt m_prompt;
    bool m_filling = false;
    QLabel *Label1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QTableWidget *fg2 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace qfm
