#include "platform/text/SedEngine.h"

#include <QList>
#include <QRegularExpression>

#include <optional>

namespace qfm {

namespace {

/// One part of a parsed replacement: literal text, or a captured group.
struct ReplacementPart {
    QString literal;
    int group = -1; // >= 0: insert this captured group instead of `literal`
};

struct ParsedCommand {
    QRegularExpression regex;
    QList<ReplacementPart> replacement;
    bool global = false;
};

/// Reads a group number after "$" at `pos` ("$1" or "${12}"); on success
/// returns the group and sets `length` to the characters taken after "$".
std::optional<int> groupReference(const QString &text, qsizetype pos, qsizetype &length)
{
    if (pos >= text.size())
        return std::nullopt;
    if (text[pos].isDigit() && text[pos].unicode() < 0x80) {
        length = 1;
        return text[pos].digitValue();
    }
    if (text[pos] != QLatin1Char('{'))
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1Char('}'), pos + 1);
    // A handful of digits is far more than any pattern has groups; the cap
    // keeps the number from overflowing.
    if (close < 0 || close == pos + 1 || close - pos - 1 > 4)
        return std::nullopt;
    int number = 0;
    for (qsizetype i = pos + 1; i < close; ++i) {
        if (!text[i].isDigit() || text[i].unicode() >= 0x80)
            return std::nullopt;
        number = number * 10 + text[i].digitValue();
    }
    length = close - pos + 1;
    return number;
}

/// Splits a replacement into literal runs and group references. `\<delim>`
/// and `\$` give the character itself, so that a literal "$1" can be
/// written; other backslash pairs that are not one of the known escapes stay
/// as they were written.
std::optional<QList<ReplacementPart>> parseReplacement(const QString &text, QChar delimiter,
                                                       int captureCount)
{
    QList<ReplacementPart> parts;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            parts.append({literal, -1});
        literal.clear();
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            if (next == QLatin1Char('r'))
                literal += QLatin1Char('\r');
            else if (next == QLatin1Char('n'))
                literal += QLatin1Char('\n');
            else if (next == QLatin1Char('t'))
                literal += QLatin1Char('\t');
            else if (next == QLatin1Char('\\') || next == QLatin1Char('$') || next == delimiter)
                literal += next;
            else
                literal += QStringView(text).sliced(i - 1, 2);
            continue;
        }
        if (c == QLatin1Char('$')) {
            qsizetype length = 0;
            if (const auto group = groupReference(text, i + 1, length)) {
                // A reference to a group the pattern lacks is a mistake in the
                // command, not a wish for an empty text.
                if (*group > captureCount)
                    return std::nullopt;
                flushLiteral();
                parts.append({QString(), *group});
                i += length;
                continue;
            }
        }
        literal += c;
    }
    flushLiteral();
    return parts;
}

std::optional<ParsedCommand> parse(const QString &command)
{
    const QString cmd = command.trimmed();
    if (cmd.size() < 2 || cmd[0] != QLatin1Char('s'))
        return std::nullopt;
    const QChar delimiter = cmd[1];
    if (delimiter.isLetterOrNumber() || delimiter.isSpace() || delimiter == QLatin1Char('\\'))
        return std::nullopt;

    // Backslash pairs are kept whole here: in the pattern "\|" or "\/" is
    // already a literal character for the regular expression, and the
    // replacement resolves its own escapes.
    QStringList fields;
    QString current;
    qsizetype i = 2;
    for (; i < cmd.size() && fields.size() < 2; ++i) {
        const QChar c = cmd[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= cmd.size())
                return std::nullopt;
            current += c;
            current += cmd[++i];
        } else if (c == delimiter) {
            fields.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;

    ParsedCommand parsed;
    QRegularExpression::PatternOptions options;
    for (; i < cmd.size(); ++i) {
        switch (cmd[i].unicode()) {
        case 'g':
            parsed.global = true;
            break;
        case 'i':
            options |= QRegularExpression::CaseInsensitiveOption;
            break;
        case 's':
            options |= QRegularExpression::DotMatchesEverythingOption;
            break;
        case 'm':
            options |= QRegularExpression::MultilineOption;
            break;
        default:
            return std::nullopt;
        }
    }

    parsed.regex = QRegularExpression(fields[0], options);
    if (!parsed.regex.isValid())
        return std::nullopt;
    auto replacement = parseReplacement(fields[1], delimiter, parsed.regex.captureCount());
    if (!replacement)
        return std::nullopt;
    parsed.replacement = std::move(*replacement);
    return parsed;
}

} // namespace

QString SedEngine::apply(const QString &text, const QString &command) const
{
    const auto parsed = parse(command);
    if (!parsed)
        return text;

    QString result;
    qsizetype copiedUpTo = 0;
    bool matched = false;
    auto it = parsed->regex.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        matched = true;
        result += QStringView(text).sliced(copiedUpTo, match.capturedStart() - copiedUpTo);
        for (const ReplacementPart &part : parsed->replacement) {
            if (part.group < 0)
                result += part.literal;
            else
                result += match.capturedView(part.group);
        }
        copiedUpTo = match.capturedEnd();
        if (!parsed->global)
            break;
    }
    if (!matched)
        return text;
    result += QStringView(text).sliced(copiedUpTo);
    return result;
}

bool SedEngine::isValidCommand(const QString &command)
{
    return parse(command).has_value();
}

QString SedEngine::replaceLiteral(const QString &text, const QString &from, const QString &to,
                                  Qt::CaseSensitivity cs)
{
    // QString::replace would put `to` between every character for an empty
    // `from`; nothing to find means nothing to replace.
    if (from.isEmpty())
        return text;
    QString result = text;
    result.replace(from, to, cs);
    return result;
}

QString SedEngine::escapePattern(const QString &literal)
{
    return QRegularExpression::escape(literal);
}

} // namespace qfm
