/*
 * Decodes HTML character references in one left-to-right pass. At each "&" the loop scans an
 * optional "#" and ASCII letters and digits up to a ";", then `referencedCharacter` decodes
 * numbers itself and names through libxml2's entity table; a result of 0 means the text is copied
 * as written.
 */
#include "platform/xml/HtmlEntities.h"

#include <libxml/HTMLparser.h>

namespace qfm {

namespace {

// The longest name in HTML's table has 8 letters ("thetasym").
constexpr qsizetype kLongestName = 8;

bool isAsciiAlnum(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

/// The character a reference stands for, or 0 when it stands for none.
char32_t referencedCharacter(QStringView body)
{
    if (body.startsWith(QLatin1Char('#'))) {
        QStringView digits = body.mid(1);
        int base = 10;
        if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'))) {
            digits = digits.mid(1);
            base = 16;
        }
        // Eight hex digits already pass 0x10FFFF, so a longer run is refused before `toUInt`.
        if (digits.isEmpty() || digits.size() > 8)
            return 0;
        bool ok = false;
        const uint value = digits.toUInt(&ok, base);
        // Zero and the surrogate range D800–DFFF name no character.
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        return char32_t(value);
    }
    if (body.isEmpty() || body.size() > kLongestName)
        return 0;
    const QByteArray name = body.toLatin1();
    const htmlEntityDesc *entity =
        htmlEntityLookup(reinterpret_cast<const xmlChar *>(name.constData()));
    return entity ? char32_t(entity->value) : 0;
}

/// Characters that would break or hide the line in plain text.
bool staysOffTheLine(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

} // namespace

QString HtmlEntitiesToText(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (end < text.size() && text.at(end) == QLatin1Char('#'))
            ++end;
        while (end < text.size() && isAsciiAlnum(text.at(end)))
            ++end;
        // Example: "&amp;x" with i=0 stops `end` at the ";" (index 4), so the body is "amp",
        // giving "&", and i becomes 5.
        const char32_t found = end < text.size() && text.at(end) == QLatin1Char(';')
                                   ? referencedCharacter(QStringView(text).mid(i + 1, end - i - 1))
                                   : 0;
        // With no ";" or no match, only the "&" is copied and the scan goes on from the next
        // character, so the rest passes through unchanged.
        if (found == 0) {
            out += c;
            ++i;
            continue;
        }
        if (staysOffTheLine(found))
            out += QLatin1Char(' ');
        else
            out += QString::fromUcs4(&found, 1);
        i = end + 1;
    }
    return out;
}

} // namespace qfm
