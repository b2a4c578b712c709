/*
 * Answers mode queries from the test's fields; a switch changes `inForce` only when
 * `switchSucceeds` holds and the mode is in `list`.
 */
#include "platform/display/FakeDisplayModes.h"

#include <algorithm>

namespace qfm {

bool FakeDisplayModes::current(DisplayMode &mode)
{
    if (!readable)
        return false;
    mode = inForce;
    return true;
}

bool FakeDisplayModes::setMode(const DisplayMode &mode, QString &error)
{
    // Recorded first, so refused switches also appear in `switches`.
    switches.push_back(mode);
    const bool listed = std::find(list.begin(), list.end(), mode) != list.end();
    if (!switchSucceeds || !listed) {
        error = QStringLiteral("the display refused the mode");
        return false;
    }
    inForce = mode;
    return true;
}

} // namespace qfm
