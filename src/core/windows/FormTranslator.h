#pragma once

#include "core/LanguageTexts.h"

class QWidget;

namespace qfm {

/// Translates a window when it loads: its caption, and the captions of its
/// labels, buttons, check and option boxes, frames, menus, tabs, tool bar
/// tips and list headers, are message ids replaced by their texts. The
/// window and its controls take the language's font ("FONT", "FSZE"; a size
/// that is not a number leaves the size as it is).
///
/// Menus built from the language texts by their owner are marked with the
/// property "qfmTranslated" and left alone. A list header is translated when
/// its `Qt::UserRole` data holds a numeric id.
void TranslateForm(QWidget *form, const LanguageTexts &texts);

/// The same without the language's font (the language-file editor keeps its
/// design-time font whatever language is chosen).
void TranslateEditorForm(QWidget *form, const LanguageTexts &texts);

} // namespace qfm
