#pragma once

#include <QString>

#include <optional>

namespace qfm {

/// How an edit of a grid cell starts when a key is typed on the cell: the
/// editor's first text and the caret's place in it.
struct CellEditStart {
    QString text;
    qsizetype caret = 0;

    bool operator==(const CellEditStart &) const = default;
};

/// The start of a cell's edit for the text a key typed on the cell: a
/// typed character goes before the cell's text, with the caret after it;
/// Space keeps the cell's text alone, with the caret at its end, as an edit
/// started by the mouse does. Keys that type nothing, or a control
/// character (Enter, Tab, Escape, Backspace), start no edit.
std::optional<CellEditStart> cellEditStart(const QString &typed, const QString &cellText);

} // namespace qfm
