#pragma once

#include "core/LanguageTexts.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace qfm {

/// A one-line prompt. OK or Enter ends it with the typed text; the close box
/// or Esc ends it with an empty text.
class frmPrompt1 : public QDialog {
    Q_OBJECT
public:
    explicit frmPrompt1(const LanguageTexts &texts, QWidget *parent = nullptr);

    /// Shows the prompt modally with a caption and a preset text; returns
    /// the text typed, or an empty text when the prompt was closed.
    QString ask(const QString &caption, const QString &preset = {});

    /// What asked ("newLanguage" for the language editor).
    QString promptKind;

private:
    QLineEdit *text1 = nullptr;
    QPushButton *Command1 = nullptr;
};

} // namespace qfm
