#pragma once

#include <QString>

namespace qfm {

/// Applies substitution commands written as `s|pattern|replacement|flags`.
///
/// The character after the leading "s" is the delimiter ("|" and "/" are the
/// ones in use); a delimiter inside the pattern or replacement is written with
/// a backslash before it. Patterns are Perl-style regular expressions
/// (non-greedy quantifiers allowed). In the replacement `$1`..`$9` (and `$0`)
/// insert captured groups, and the escapes `\r`, `\n`, `\t` and `\\` stand
/// for their characters. Flags: `g` every match (otherwise the first only),
/// `i` ignore letter case, `s` "." also matches line breaks, `m` "^" and "$"
/// match at line breaks.
///
/// A text without a match comes back unchanged. A malformed command or an
/// invalid pattern also leaves the text unchanged (see `isValidCommand`).
class SedEngine {
public:
    /// Applies one substitution command to a text.
    QString apply(const QString &text, const QString &command) const;

    /// True when the command parses and its pattern compiles.
    static bool isValidCommand(const QString &command);

    /// Replaces every occurrence of `from` by `to`, both taken literally.
    /// Values from books, folders or settings go through this call and are
    /// never spliced into a substitution command.
    static QString replaceLiteral(const QString &text, const QString &from, const QString &to,
                                  Qt::CaseSensitivity cs = Qt::CaseSensitive);

    /// Escapes a literal text so that it can stand in a pattern.
    static QString escapePattern(const QString &literal);
};

} // namespace qfm
