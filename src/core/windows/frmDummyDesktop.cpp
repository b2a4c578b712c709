/*
 * An empty widget whose only setup is its object name.
 */
#include "core/windows/frmDummyDesktop.h"

namespace qfm {

frmDummyDesktop::frmDummyDesktop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDummyDesktop"));
}

} // namespace qfm
