#pragma once

#include "editor/IHtmlEditor.h"

#include <QString>

namespace qfm {

struct AppState;

/// What the editor page is started with for a book of the shelf `shelfFolder`:
/// the style list from the shelf's `qfstyles.xml` and the shelf's style sheet
/// `qframe1.css` as the text's style; a shelf without them takes the program's
/// default template's. Nothing is written anywhere.
IHtmlEditor::PageOptions editorPageOptions(const AppState &app, const QString &shelfFolder);

/// The style list of a `qfstyles.xml` file: one entry per `style` element
/// with a name, an element and a type ("inline" makes an inline style, any
/// other a block style). Empty when the file does not load.
QJsonArray readEditorStyles(const QString &file);

} // namespace qfm
