/*
 * Turns the options file's text into shelf option values and back, and gives a looser truth
 * reading of texts. Only "True" and "False" written by `toText` read back as the same truth
 * values. An empty file text reads as False but is written back as "False", not as empty text. Any
 * other text is kept and written back as it is.
 */
#include "book/ShelfOptionValue.h"

#include <cmath>

namespace qfm {

ShelfOptionValue ShelfOptionValue::truth(bool value)
{
    ShelfOptionValue result;
    result.m_truth = value;
    return result;
}

ShelfOptionValue ShelfOptionValue::text(const QString &value)
{
    ShelfOptionValue result;
    result.m_isText = true;
    result.m_text = value;
    return result;
}

ShelfOptionValue ShelfOptionValue::fromFileText(const QString &value)
{
    if (value == QLatin1String("True"))
        return truth(true);
    if (value.isEmpty() || value == QLatin1String("False"))
        return truth(false);
    return text(value);
}

QString ShelfOptionValue::toText() const
{
    if (m_isText)
        return m_text;
    return m_truth ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> ShelfOptionValue::toBool() const
{
    if (!m_isText)
        return m_truth;
    const QString value = m_text.trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (isNumber && std::isfinite(number))
        return number != 0.0;
    return std::nullopt;
}

} // namespace qfm
