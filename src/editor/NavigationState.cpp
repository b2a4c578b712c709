#include "editor/NavigationState.h"

#include "core/clsHash.h"

namespace qfm {

NavigationState navigationState(int slideIndex, int maxCount, const QStringList &titles,
                                const QString &gotoText, const clsHash &copyrights,
                                const QString &bookCopyright)
{
    NavigationState state;
    state.copyrightText = copyrights.contains(bookCopyright) ? copyrights.value(bookCopyright) : QString();
    state.prevEnabled = slideIndex > 1;
    // On page 3 of 3 `forwardEnabled` stays unset, so the caller leaves insert and delete as they
    // were; on page 2 of 3 it is true.
    if (slideIndex < maxCount)
        state.forwardEnabled = true;
    state.nextEnabled = true;
    for (int page = 1; page <= maxCount; ++page) {
        state.gotoMenu << QStringLiteral("Slide ") + QString::number(page) + QStringLiteral(": ") +
                              titles.value(page - 1);
        // For page 2 of 3 this yields the keys goto_1, goto_2 and goto_3, with only goto_2
        // disabled.
        state.gotoList.append({QStringLiteral("goto_") + QString::number(page),
                               gotoText + QLatin1Char(' ') + QString::number(page), page != slideIndex});
    }
    return state;
}

} // namespace qfm
