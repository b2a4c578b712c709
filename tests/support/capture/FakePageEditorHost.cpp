/*
 * Moves the fake editor's frame and logs each requested top-left in `moves`.
 */
#include "capture/FakePageEditorHost.h"

namespace qfm {

void FakePageEditorHost::moveEditor(const QPoint &topLeft)
{
    moves.append(topLeft);
    frame.moveTopLeft(topLeft);
}

} // namespace qfm
