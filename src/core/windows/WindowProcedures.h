#pragma once

#include "core/LanguageTexts.h"

#include <QString>

class QWidget;

namespace qfm {

/// Centres a window on its screen.
void CenterForm(QWidget *form);

/// Lets the user drag a window without a title bar: called from its
/// mouse-press handler, hands the move to the window manager.
void DragForm(QWidget *form);

/// Shows the notice window modally with a text.
void ShowNotice(const LanguageTexts &texts, const QString &text, QWidget *parent = nullptr);

} // namespace qfm
