/*
 * Turns text into pieces that generated scripts can hold as they are: `JsonString` makes a quoted
 * string literal, `RegExpLiteralText` makes text that matches itself inside a regular expression,
 * and `NoiseWordAlternatives` joins words into one alternation. All three share
 * `needsUnicodeEscape` for characters that a script could not hold raw.
 */
#include "publish/ScriptText.h"

#include <QStringList>

namespace qfm {

namespace {

QString unicodeEscape(char16_t code)
{
    return QStringLiteral("\\u%1").arg(unsigned(code), 4, 16, QLatin1Char('0'));
}

/// Characters that no generated script may hold as they are: they would
/// end a string or statement, or close the script element around it.
bool needsUnicodeEscape(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.unicode() < 0x20 || c == QLatin1Char('<') || c.unicode() == 0x2028 ||
        c.unicode() == 0x2029)
        return true;
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

} // namespace

QString JsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (needsUnicodeEscape(text, i))
                out += unicodeEscape(c.unicode());
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString RegExpLiteralText(const QString &text)
{
    // '/' is listed too, so the text can also stand inside a /.../ literal.
    static const QString kMeta = QStringLiteral("\\^$.*+?()[]{}|/");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Metacharacters are tested first and take a backslash. '<' and control characters are not
        // among them, so they fall through to the Unicode escape.
        if (kMeta.contains(c))
            out += QLatin1Char('\\') + c;
        else if (needsUnicodeEscape(text, i))
            out += unicodeEscape(c.unicode());
        else
            out += c;
    }
    return out;
}

QString NoiseWordAlternatives(const QString &noiseWords)
{
    QStringList words = noiseWords.split(QLatin1Char(' '));
    for (QString &word : words)
        word = RegExpLiteralText(word);
    const QString alternatives = words.join(QLatin1Char('|'));
    // Words are split on single spaces, so "a b" becomes "a|b". An empty list yields an empty
    // join, which takes this default.
    return alternatives.isEmpty() ? QStringLiteral("the|this|those") : alternatives;
}

} // namespace qfm
