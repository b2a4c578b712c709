#pragma once

#include "core/LanguageTexts.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace qfm {

class CancelState;

/// Centres a window on its screen.
void CenterForm(QWidget *form);

/// Lets the user drag a window without a title bar: called from its
/// mouse-press handler, hands the move to the window manager.
void DragForm(QWidget *form);

/// The OK and Cancel buttons of a dialog, named "btnOK" and "btnCancel"
/// and captioned with the language ids "ok" and "cncl" (the form's
/// translation puts the texts in), at the right of their own row.
struct OkCancelRow {
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QHBoxLayout *row = nullptr;
};
/// `okIsDefault`: Enter in the dialog presses OK.
OkCancelRow MakeOkCancelRow(QWidget *dialog, bool okIsDefault);

/// Makes `window` a long operation's progress window, before it is first
/// shown: application-modal, so that while the operation runs and yields it
/// is the only window that takes keys and clicks (its Cancel and close
/// box), and kept above the other windows.
///
/// While an operation of `cancel` runs, the user cannot close the window:
/// the close box, the window manager's close (Alt+F4) and Escape count as
/// Cancel, and the window stays up, holding the input, until the operation
/// closes it or ends. Once nothing runs, Escape closes the window as its
/// close box does. Return and Enter press the window's default button when
/// it is enabled (nothing while it is disabled); a window without one
/// presses its focused button.
void MakeProgressWindow(QWidget &window, CancelState &cancel);

/// A progress window's status line, named "Label1": plain text that goes on
/// over more lines when it is longer than the window is wide.
QLabel *MakeStatusLine(QWidget *window);

/// Shows `text` in a status line made by `MakeStatusLine`. A window's
/// layout does not make the window taller for a wrapped label: the window
/// grows to the height its width needs, so the text is shown whole.
void ShowStatusLine(QLabel &line, const QString &text);

/// Shows the notice window modally with a text.
void ShowNotice(const LanguageTexts &texts, const QString &text, QWidget *parent = nullptr);

} // namespace qfm
