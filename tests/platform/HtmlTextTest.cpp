// A page's HTML text turned into styled blocks for the PDF writer.
#include "platform/pdf/HtmlText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace qfm::pdf {
namespace {

// A block written compactly: kind letter (P, H<n>, L<depth>), a colon, and
// the text with each styled run in brackets: [b:...] [i:...] [u:...]
// [a=href:...] (flags combine, as in [bi:...]).
QString describe(const QList<TextBlock> &blocks)
{
    QStringList out;
    for (const TextBlock &block : blocks) {
        QString text;
        switch (block.kind) {
        case TextBlock::Kind::Paragraph:
            text = QStringLiteral("P:");
            break;
        case TextBlock::Kind::Heading:
            text = QStringLiteral("H%1:").arg(block.headingLevel);
            break;
        case TextBlock::Kind::ListItem:
            text = QStringLiteral("L%1:").arg(block.listDepth);
            break;
        }
        int covered = 0;
        for (const TextRun &run : block.runs) {
            EXPECT_EQ(run.start, covered) << "runs leave a gap";
            covered = run.end;
            const QString part = QString::fromUtf8(block.text.mid(run.start, run.end - run.start));
            QString flags;
            if (run.bold)
                flags += QLatin1Char('b');
            if (run.italic)
                flags += QLatin1Char('i');
            if (run.underline)
                flags += QLatin1Char('u');
            if (!run.href.isEmpty())
                flags += QStringLiteral("a=") + run.href;
            text += flags.isEmpty() ? part : QStringLiteral("[%1:%2]").arg(flags, part);
        }
        EXPECT_EQ(covered, block.text.size()) << "runs do not cover the text";
        out << text;
    }
    return out.join(QStringLiteral(" | "));
}

TEST(HtmlText, BlocksAndStyles)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"plain   text\n across\tlines", "P:plain text across lines"},
        {"<p>One</p><p>Two</p>", "P:One | P:Two"},
        {"<div>a <b>bold</b> and <strong>strong</strong></div>", "P:a [b:bold] and [b:strong]"},
        {"<p><i>it</i><em>em</em> <u>under</u><ins>ins</ins></p>", "P:[i:item] [u:underins]"},
        {"<b>x <i>y</i></b>", "P:[b:x ][bi:y]"},
        {"see <a href=\"slide02.htm\">next page</a>.", "P:see [a=slide02.htm:next page]."},
        {"<a name=\"top\">anchor</a>", "P:anchor"},
        {"line one<br>line two<br/><br>", "P:line one\nline two"},
        {"<h1>Title</h1>body<h3>Sub</h3>", "H1:Title | P:body | H3:Sub"},
        {"<ul><li>one</li><li>two <b>b</b></li></ul>", "L1:• one | L1:• two [b:b]"},
        {"<ol><li>a</li><li>b<ol><li>c</li></ol></li></ol>", "L1:1. a | L1:2. b | L2:1. c"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "P:a b | P:c"},
        {"<head><title>T</title><style>p{}</style></head><body>shown<script>no()</script></body>",
         "P:shown"},
        {"<p>&amp; &lt;tag&gt; &eacute;t&eacute; &nbsp;x</p>", "P:& <tag> été \u00a0x"},
        {"<font color=red>old</font> <span>mark-up</span>", "P:old mark-up"},
        {"<p>unclosed <b>bold<p>next", "P:unclosed [b:bold] | P:next"},
    };
    for (const auto &[html, expected] : cases)
        EXPECT_EQ(describe(parseHtmlText(QString::fromUtf8(html))), QString::fromUtf8(expected))
            << html;
}

} // namespace
} // namespace qfm::pdf
