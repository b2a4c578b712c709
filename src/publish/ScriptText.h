#pragma once

#include <QString>

namespace qfm {

/// Values from books, folders and settings written into generated scripts.
/// Both forms hold only characters that are safe inside an HTML `script`
/// element too: "<" is always escaped, so no value can close the element
/// or open a comment, and line terminators never end a statement.

/// The text as a JSON string literal with its quotes: quote, backslash and
/// control characters escaped as JSON demands, and also "<", U+2028,
/// U+2029 and unpaired surrogates as \u escapes.
QString JsonString(const QString &text);

/// The text as part of a JavaScript regular-expression literal that
/// matches it literally: the metacharacters and "/" get a backslash;
/// control characters, line terminators, "<" and unpaired surrogates
/// become \u escapes.
QString RegExpLiteralText(const QString &text);

/// The alternatives of the noise-word expression of a shelf's search
/// script: the words of `noiseWords` (split at each blank, so a leading,
/// trailing or double blank gives an empty alternative) each escaped by
/// `RegExpLiteralText`, joined by "|"; "the|this|those" when that gives
/// nothing.
QString NoiseWordAlternatives(const QString &noiseWords);

} // namespace qfm
