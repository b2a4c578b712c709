/*
 * Recognizes and strips a three-character ordering prefix at the start of a name.
 */
#include "mainwin/OrderingPrefix.h"

namespace qfm {

bool hasOrderingPrefix(const QString &name)
{
    if (name.size() < 3)
        return false;
    const char16_t first = name.at(0).unicode();
    const char16_t second = name.at(1).unicode();
    // "A1 Intro" and "_9 x" qualify, but "11 Intro" does not, since '1' is code 49.
    return first >= 65 && first <= 122 && second >= u'0' && second <= u'9' && name.at(2) == u' ';
}

QString withoutOrderingPrefix(const QString &name)
{
    return hasOrderingPrefix(name) ? name.mid(3) : name;
}

} // namespace qfm
