/*
 * Turns a key typed on a grid cell into the editor's first text and caret, or into no edit.
 */
#include "core/CellEditStart.h"

#include <algorithm>

namespace qfm {

std::optional<CellEditStart> cellEditStart(const QString &typed, const QString &cellText)
{
    if (typed.isEmpty())
        return std::nullopt;
    if (typed == QLatin1String(" "))
        return CellEditStart{cellText, cellText.size()};
    const bool control = std::any_of(typed.begin(), typed.end(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control)
        return std::nullopt;
    // Typing "a" on a cell holding "bc" gives "abc" with the caret at 1.
    return CellEditStart{typed + cellText, typed.size()};
}

} // namespace qfm
