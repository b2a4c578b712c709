/*
 * Turns HTML into blocks of styled text. libxml2 parses it into a tree, and Builder walks that
 * tree depth first, keeping the current style, heading level, list stack and list depth while
 * inside an element and restoring them on leaving it. Text is split into words, and each run of
 * white space becomes one pending space, written only before the next word in the same block. A
 * block opens at its first word or line break; block elements close it, which trims it or drops it
 * when empty. Each piece of text appended becomes a run with byte offsets, merged into the
 * previous run when the styles match.
 */
#include "platform/pdf/HtmlText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QList>
#include <QSet>

#include <memory>

namespace qfm::pdf {

namespace {

// Frees the parsed tree through the unique_ptr in parseHtmlText, on every return path.
struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// Lower-cased so that every comparison below against lower-case literals matches "P" as well as
// "p".
QString nameOf(const xmlNode *node)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(node->name)).toLower();
}

// xmlGetProp returns its own copy, which is freed once converted; an absent attribute gives an
// empty string.
QString attribute(const xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// A block element closes the open block before and after its content. Cells, br and skipped
// elements are handled before this check is reached.
bool isBlockElement(const QString &name)
{
    static const QSet<QString> blocks{
        QStringLiteral("p"),  QStringLiteral("div"),        QStringLiteral("li"),
        QStringLiteral("ul"), QStringLiteral("ol"),         QStringLiteral("blockquote"),
        QStringLiteral("tr"), QStringLiteral("table"),      QStringLiteral("pre"),
        QStringLiteral("hr"), QStringLiteral("dl"),         QStringLiteral("dt"),
        QStringLiteral("dd"), QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"), QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("body")};
    return blocks.contains(name);
}

// "h3" gives 3; "hr", "h7" or "head" give 0, which callers treat as no heading.
int headingLevel(const QString &name)
{
    if (name.size() == 2 && name.at(0) == QLatin1Char('h') && name.at(1) >= QLatin1Char('1') &&
        name.at(1) <= QLatin1Char('6'))
        return name.at(1).unicode() - u'0';
    return 0;
}

// A non-breaking space is not in this set, so it stays inside a word and is never collapsed.
bool isCollapsibleSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Counters rather than flags: a run is bold while bold > 0. element() saves and restores the whole
// Style, so leaving an element undoes exactly its own change.
struct Style {
    int bold = 0;
    int italic = 0;
    int underline = 0;
    QString href;
};

// Collects the blocks while the element tree is walked.
class Builder {
public:
    QList<TextBlock> blocks;

    // Walks `node` and every following sibling, not only its children. A null node ends the loop
    // at once, which covers a document without a root element. Comments and other node types are
    // skipped.
    void walk(const xmlNode *node)
    {
        for (const xmlNode *child = node; child; child = child->next) {
            switch (child->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                appendText(QString::fromUtf8(reinterpret_cast<const char *>(child->content)));
                break;
            case XML_ELEMENT_NODE:
                element(child);
                break;
            default:
                break;
            }
        }
    }

private:
    // There is one entry per open ul or ol. The stack's size is an item's depth, and `counter`
    // numbers the items of an ordered list.
    struct List {
        bool ordered = false;
        int counter = 0;
    };

    void element(const xmlNode *node)
    {
        const QString name = nameOf(node);
        // Leaves out the element together with everything inside it.
        if (name == QLatin1String("head") || name == QLatin1String("script") ||
            name == QLatin1String("style") || name == QLatin1String("title") ||
            name == QLatin1String("template"))
            return;
        if (name == QLatin1String("br")) {
            lineBreak();
            return;
        }
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            // Cells of a row are separated like words.
            m_pendingSpace = true;
            // A cell neither opens nor closes a block, so the cells of a tr share its block. The
            // separating space takes the style around the cell, and it is still dropped at the
            // start of a block.
            m_pendingStyle = m_style;
            walk(node->children);
            m_pendingSpace = true;
            return;
        }

        const bool block = isBlockElement(name);
        if (block)
            endBlock();

        // Saved so that the styles, heading level and list depth set by this element end with it,
        // whatever its children changed.
        Style saved = m_style;
        const int savedHeading = m_heading;
        const int savedListItemDepth = m_listItemDepth;
        if (name == QLatin1String("b") || name == QLatin1String("strong"))
            ++m_style.bold;
        else if (name == QLatin1String("i") || name == QLatin1String("em"))
            ++m_style.italic;
        else if (name == QLatin1String("u") || name == QLatin1String("ins"))
            ++m_style.underline;
        else if (name == QLatin1String("a")) {
            // An empty href keeps the link of any enclosing a.
            const QString href = attribute(node, "href").trimmed();
            if (!href.isEmpty())
                m_style.href = href;
        } else if (const int level = headingLevel(name))
            m_heading = level;

        if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
            // Pushed only while the children are walked, so an li inside two nested lists gets
            // depth 2.
            m_lists.append({name == QLatin1String("ol"), 0});
            walk(node->children);
            m_lists.removeLast();
        } else if (name == QLatin1String("li")) {
            // The depth is at least 1, so an li outside any list still becomes a list item with a
            // bullet. Example: the second li of an ol nested in a ul gets depth 2 and "2. ".
            m_listItemDepth = std::max<int>(1, int(m_lists.size()));
            QString bullet = QStringLiteral("\u2022 ");
            if (!m_lists.isEmpty() && m_lists.last().ordered)
                bullet = QStringLiteral("%1. ").arg(++m_lists.last().counter);
            // The earlier endBlock closed any previous block, so this opens a new one whose kind
            // comes from m_heading or m_listItemDepth. The bullet run uses a plain Style, so it is
            // never bold or linked.
            openBlock();
            appendRun(bullet.toUtf8(), Style{});
            walk(node->children);
        } else {
            walk(node->children);
        }

        m_style = saved;
        m_heading = savedHeading;
        m_listItemDepth = savedListItemDepth;
        if (block)
            endBlock();
    }

    // Does nothing while a block is open. A heading level wins over list depth; otherwise the
    // block is a paragraph. Clearing the pending space keeps a block from starting with a space.
    void openBlock()
    {
        if (m_open)
            return;
        TextBlock block;
        if (m_heading) {
            block.kind = TextBlock::Kind::Heading;
            block.headingLevel = m_heading;
        } else if (m_listItemDepth) {
            block.kind = TextBlock::Kind::ListItem;
            block.listDepth = m_listItemDepth;
        }
        blocks.append(block);
        m_open = true;
        m_pendingSpace = false;
    }

    // Removes trailing br newlines byte by byte, shrinking the last run and dropping it once
    // empty, so the runs still end where the text ends. Example: "a<br>" in one style is "a\n"
    // with run [0,2), trimmed to "a" with [0,1). A block left empty is removed.
    void endBlock()
    {
        if (m_open) {
            TextBlock &block = blocks.last();
            while (block.text.endsWith('\n')) {
                block.text.chop(1);
                TextRun &last = block.runs.last();
                if (--last.end == last.start)
                    block.runs.removeLast();
            }
            if (block.text.isEmpty())
                blocks.removeLast();
        }
        m_open = false;
        m_pendingSpace = false;
    }

    // Opens a block if needed, so a leading br makes a block that endBlock later drops if nothing
    // follows. White space right after the break is not written.
    void lineBreak()
    {
        openBlock();
        appendRun("\n", m_style);
        m_pendingSpace = false;
    }

    // A word running across text nodes stays joined: "<b>foo</b>bar" gives "foobar" in two runs,
    // because only white space sets the pending space. That space takes the style in force at its
    // first character.
    void appendText(const QString &text)
    {
        QString word;
        for (const QChar c : text) {
            if (isCollapsibleSpace(c)) {
                flushWord(word);
                if (!m_pendingSpace) {
                    m_pendingSpace = true;
                    m_pendingStyle = m_style;
                }
            } else {
                word.append(c);
            }
        }
        flushWord(word);
    }

    // The pending space is written only inside an open block whose text is not empty and does not
    // end in a newline or space. Opening a block discards it.
    void flushWord(QString &word)
    {
        if (word.isEmpty())
            return;
        if (!m_open) {
            openBlock();
        } else if (m_pendingSpace) {
            const QByteArray &text = blocks.last().text;
            if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith(' '))
                appendRun(" ", m_pendingStyle);
        }
        m_pendingSpace = false;
        appendRun(word.toUtf8(), m_style);
        word.clear();
    }

    // Offsets are UTF-8 byte counts of the block text. A run with the same style as the last one
    // extends it, so "a b" in one style is the single run [0,3).
    void appendRun(const QByteArray &bytes, const Style &style)
    {
        TextBlock &block = blocks.last();
        TextRun run;
        run.start = int(block.text.size());
        run.end = run.start + int(bytes.size());
        run.bold = style.bold > 0;
        run.italic = style.italic > 0;
        run.underline = style.underline > 0;
        run.href = style.href;
        block.text.append(bytes);
        if (!block.runs.isEmpty()) {
            TextRun &last = block.runs.last();
            if (last.bold == run.bold && last.italic == run.italic &&
                last.underline == run.underline && last.href == run.href) {
                last.end = run.end;
                return;
            }
        }
        block.runs.append(run);
    }

    // m_style applies to new words; m_pendingStyle is the style of the space waiting in
    // m_pendingSpace.
    Style m_style;
    Style m_pendingStyle;
    bool m_pendingSpace = false;
    // Set between openBlock and endBlock; blocks.last() is the open block only while it is set.
    bool m_open = false;
    int m_heading = 0;
    int m_listItemDepth = 0;
    QList<List> m_lists;
};

} // namespace

// Blank input returns no blocks without parsing. The UTF-8 bytes are declared as UTF-8 to the
// parser, which recovers from bad markup silently and fetches nothing from the network. A failed
// parse also gives no blocks.
QList<TextBlock> parseHtmlText(const QString &html)
{
    if (html.trimmed().isEmpty())
        return {};
    const QByteArray bytes = html.toUtf8();
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                           HTML_PARSE_RECOVER));
    if (!doc)
        return {};
    Builder builder;
    builder.walk(xmlDocGetRootElement(doc.get()));
    return builder.blocks;
}

} // namespace qfm::pdf
