// The page text handed back by the HTML editor, cleaned before it is
// stored: hostile forms a browser would run come out inert, ordinary
// formatting as the editor writes it comes out byte for byte.
#include "platform/xml/InertHtml.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using qfm::inertHtml;

namespace {

struct Case {
    const char *what;
    QString in;
    QString out;
};

/// Nothing left that a browser runs, whatever the exact text.
void expectNothingLive(const QString &html)
{
    QString squeezed = html.toLower();
    squeezed.remove(QRegularExpression(QStringLiteral("[\\x00-\\x20\\x7f]")));
    for (const char *live : {"<script", "javascript:", "vbscript:", "data:text", "data:image/svg",
                             "data-mce-", "<!--", "srcdoc", "<iframe", "<object", "<svg"})
        EXPECT_FALSE(squeezed.contains(QLatin1String(live)))
            << live << " in " << html.toStdString();
    // Values are always quoted here, so an attribute name is what follows
    // a tag name or a closing quote.
    EXPECT_FALSE(html.contains(
        QRegularExpression(QStringLiteral("<\\w+(\\s+[^\\s=\"]+=\"[^\"]*\")*\\s+on\\w*="),
                           QRegularExpression::CaseInsensitiveOption)))
        << html.toStdString();
}

} // namespace

TEST(InertHtml, HostileFormsComeOutInert)
{
    const Case cases[] = {
        {"the editor's protected comment",
         QStringLiteral(
             "<p>a</p><!--mce:protected %3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E--><p>b</p>"),
         QStringLiteral("<p>a</p><p>b</p>")},
        {"the editor turned it into markup",
         QStringLiteral("<p><img src=\"x\" onerror=\"alert(1)\" /></p>"),
         QStringLiteral("<p><img src=\"x\" /></p>")},
        {"the editor's own address copy",
         QStringLiteral("<p><a href=\"page2.htm\" data-mce-href=\"javascript:alert(1)\">x</a></p>"),
         QStringLiteral("<p><a href=\"page2.htm\">x</a></p>")},
        {"mixed case", QStringLiteral("<a href=\"JaVaScRiPt:alert(1)\">x</a>"),
         QStringLiteral("<a>x</a>")},
        {"tab as a reference", QStringLiteral("<a href=\"java&#x09;script:alert(1)\">x</a>"),
         QStringLiteral("<a>x</a>")},
        {"line break and spaces", QStringLiteral("<a href=\" java\nscript :alert(1)\">x</a>"),
         QStringLiteral("<a>x</a>")},
        {"scheme letters as references",
         QStringLiteral("<a href=\"&#106;avascript&#58;alert(1)\">x</a>"),
         QStringLiteral("<a>x</a>")},
        // The reader does not know this reference; a browser does. Written
        // anew the "&" is text, so the browser sees no scheme either.
        {"a reference only browsers know",
         QStringLiteral("<a href=\"javascript&colon;alert(1)\">x</a>"),
         QStringLiteral("<a href=\"javascript&amp;colon;alert(1)\">x</a>")},
        {"no quotes", QStringLiteral("<a href=javascript:alert(1) onmouseover=alert(2)>x</a>"),
         QStringLiteral("<a>x</a>")},
        {"vbscript", QStringLiteral("<a href='vbscript:msgbox(1)'>x</a>"),
         QStringLiteral("<a>x</a>")},
        {"event handlers of every case",
         QStringLiteral("<p OnClick=\"alert(1)\" ONLOAD=alert(2) onfocus='x' class=\"k\">t</p>"),
         QStringLiteral("<p class=\"k\">t</p>")},
        {"script element",
         QStringLiteral("<p>a</p><script>alert(1)</script><SCRIPT src=x.js></SCRIPT>"),
         QStringLiteral("<p>a</p>")},
        {"script in svg", QStringLiteral("<svg><script>alert(1)</script></svg><p>after</p>"),
         QStringLiteral("<p>after</p>")},
        {"svg link and animation",
         QStringLiteral("<svg><a xlink:href=\"javascript:alert(1)\"><set attributeName=\"href\" "
                        "to=\"javascript:alert(2)\" /><text>t</text></a></svg>"),
         QString()},
        {"a page in a frame",
         QStringLiteral("<iframe srcdoc=\"<script>alert(1)</script>\"></iframe><p>x</p>"),
         QStringLiteral("<p>x</p>")},
        {"srcdoc anywhere",
         QStringLiteral("<div srcdoc=\"&lt;script&gt;alert(1)&lt;/script&gt;\">x</div>"),
         QStringLiteral("<div>x</div>")},
        {"object with a page",
         QStringLiteral("<object data=\"data:text/html,<script>alert(1)</script>\"></object>"),
         QString()},
        {"embed", QStringLiteral("<embed src=\"javascript:alert(1)\">"), QString()},
        {"form addresses",
         QStringLiteral("<form action=\"javascript:alert(1)\"><button "
                        "formaction=\"JAVASCRIPT:alert(2)\">go</button>"
                        "<input type=\"image\" src=\"javascript:alert(3)\" /></form>"),
         QStringLiteral("<form><button>go</button><input type=\"image\" /></form>")},
        {"data pages and scalable pictures",
         QStringLiteral("<a href=\"data:text/html;base64,PHNjcmlwdD4=\">a</a>"
                        "<img src=\"data:image/svg+xml,&lt;svg onload=alert(1)&gt;\" />"),
         QStringLiteral("<a>a</a><img />")},
        // A browser ends this comment at "--!>", the reader does not: the
        // markup after it must not come back live.
        {"comment ended early", QStringLiteral("<!-- a --!><img src=x onerror=alert(1)> -->"),
         QStringLiteral("<img src=\"x\" /> --&gt;")},
        {"markup in an attribute",
         QStringLiteral("<p title=\"</p><img src=x onerror=alert(1)>\">t</p>"),
         QStringLiteral("<p title=\"&lt;/p&gt;&lt;img src=x onerror=alert(1)&gt;\">t</p>")},
        {"markup in a style element",
         QStringLiteral("<style><img src=x onerror=alert(1)></style><p>t</p>"),
         QStringLiteral("<p>t</p>")},
        {"page-wide elements",
         QStringLiteral(
             "<base href=\"javascript:/\"><meta http-equiv=\"refresh\" "
             "content=\"0;url=javascript:alert(1)\">"
             "<link rel=\"import\" href=\"x.htm\"><body onload=\"alert(1)\"><p>t</p></body>"),
         QStringLiteral("<p>t</p>")},
        {"noscript",
         QStringLiteral(
             "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></p></noscript>"),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString cleaned = inertHtml(c.in);
        EXPECT_EQ(cleaned, c.out);
        expectNothingLive(cleaned);
        // Clean text stays as it is.
        EXPECT_EQ(inertHtml(cleaned), cleaned);
    }
}

TEST(InertHtml, OrdinaryTextAsTheEditorWritesItComesBackByteForByte)
{
    const QString nbsp(QChar(0x00A0));
    const QString texts[] = {
        QString(),
        QStringLiteral("Plain words, no markup, nothing else"),
        QStringLiteral("<p>Grüße, naïve café — ✓ 日本語 😀</p>\n<p>a") + nbsp +
            QStringLiteral("b</p>"),
        QStringLiteral("<h2>Title</h2>\n<p><strong>bold</strong> <em>italic</em> "
                       "<span style=\"text-decoration: underline;\">under</span></p>"),
        QStringLiteral("<ul>\n<li>one\n<ul>\n<li>inner</li>\n</ul>\n</li>\n<li>two</li>\n</ul>\n"
                       "<ol>\n<li>first</li>\n</ol>"),
        QStringLiteral(
            "<table style=\"border-collapse: collapse; width: 100%;\" border=\"1\"><colgroup>"
            "<col style=\"width: 50%;\" /><col style=\"width: 50%;\" /></colgroup>\n<tbody>\n"
            "<tr>\n<td>a</td>\n<td>b</td>\n</tr>\n</tbody>\n</table>"),
        QStringLiteral("<p><a href=\"https://example.org/?a=1&amp;b=2\" target=\"_blank\" "
                       "rel=\"noopener\">web</a>, <a href=\"mailto:ann@example.org\">mail</a>, "
                       "<a href=\"page2.htm#part\">page</a></p>"),
        QStringLiteral(
            "<p>line<br />break <img src=\"pic 1.png\" alt=\"a &quot;b&quot; &amp; c's\" "
            "width=\"120\" height=\"80\" /></p>"),
        QStringLiteral(
            "<p class=\"qf-note\" style=\"text-align: center;\">1 &lt; 2 &gt; 0 \"quoted\"</p>"),
        QStringLiteral(
            "<pre>  code\n    indented</pre>\n<hr />\n<blockquote>\n<p>q</p>\n</blockquote>"),
        QStringLiteral("<p><img src=\"data:image/png;base64,iVBORw0KGgo=\" /></p>"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(inertHtml(text), text);
    }
}
