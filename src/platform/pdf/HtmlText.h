#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qfm::pdf {

/// A run of a text block with one style. Offsets are bytes of the block's
/// UTF-8 text, `end` exclusive.
struct TextRun {
    int start = 0;
    int end = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    /// The link target of a run inside `<a href>`; empty elsewhere.
    QString href;

    bool operator==(const TextRun &) const = default;
};

/// One block of a page's text: a paragraph, a heading or a list item.
struct TextBlock {
    enum class Kind { Paragraph, Heading, ListItem };

    Kind kind = Kind::Paragraph;
    /// 1 to 6 for a heading.
    int headingLevel = 0;
    /// Nesting depth of a list item (1 for a top-level list).
    int listDepth = 0;
    /// The text in UTF-8, white space collapsed as a browser does; a line
    /// break (`<br>`) is "\n". A list item starts with its bullet or number.
    QByteArray text;
    /// Runs covering the text without gaps, in order.
    QList<TextRun> runs;
};

/// Turns the HTML text of a book page into blocks of styled text, through
/// libxml2's forgiving HTML parser (no network, no DTD): paragraphs and
/// `div`s, headings `h1` to `h6`, bold (`b`, `strong`), italic (`i`, `em`),
/// underline (`u`, `ins`), links (`a href`), ordered and unordered lists,
/// table rows and line breaks. Every other element is read as plain text;
/// the contents of `head`, `script` and `style` are left out. Empty blocks
/// are dropped.
QList<TextBlock> parseHtmlText(const QString &html);

} // namespace qfm::pdf
