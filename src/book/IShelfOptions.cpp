/*
 * Reads shelf options through two helpers. `GetShelfOption` turns a False option into an empty
 * text. `toInteger` turns an option's text into a 16-bit picture setting, mapping the words
 * "False" and "True" to 0 and -1.
 */
#include "book/IShelfOptions.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace qfm {

QString IShelfOptions::GetShelfOption(const QString &folder, const QString &key) const
{
    const ShelfOptionValue option = value(folder, key);
    // False and an empty text both come out empty, so a caller cannot tell them apart.
    return option.isFalse() ? QString() : option.toText();
}

Status IShelfOptions::toInteger(const QString &value, std::int16_t &result)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text == QLatin1String("False")) {
        result = 0;
        return Status::success();
    }
    if (text == QLatin1String("True")) {
        result = -1;
        return Status::success();
    }
    bool ok = false;
    // The C locale always reads a dot as the decimal sign, whatever the user's locale. A text such
    // as "nan" or "inf" fails the finite check below.
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return Status::failure(QStringLiteral("\"%1\" is not a number.").arg(value));
    // The default rounding mode rounds halves to the even neighbour.
    const double rounded = std::nearbyint(number);
    // The range is -32768 to 32767. So 32767.6 rounds to 32768 and fails, and `result` is left as
    // it was.
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max())
        return Status::failure(QStringLiteral("%1 is too large for a picture setting.").arg(value));
    result = std::int16_t(rounded);
    return Status::success();
}

} // namespace qfm
