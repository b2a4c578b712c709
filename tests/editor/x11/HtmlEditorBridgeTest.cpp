// The HTML editor bridge with the real editor page of the program folder:
// texts go in and come back, an empty editor reads as "", and a page that
// never starts ends in the timeout. No request leaves the view.
#include "../EditorTestSupport.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/PageEditorSession.h"
#include "editor/WebEngineHtmlEditor.h"
#include "platform/xml/InertHtml.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>

using namespace qfm;

namespace {

const QString kPage = QStringLiteral(QFM_BUILT_PROGRAM_DIR "/editor/minimal.htm");

IHtmlEditor::PageOptions noteStyle()
{
    IHtmlEditor::PageOptions options;
    QJsonObject style;
    style.insert(QStringLiteral("title"), QStringLiteral("Note"));
    style.insert(QStringLiteral("block"), QStringLiteral("p"));
    style.insert(QStringLiteral("classes"), QStringLiteral("qf-note"));
    options.styles.append(style);
    options.contentStyle = QStringLiteral("p { color: #123456; }");
    return options;
}

// The text as the editor serialises it, without the whitespace it puts
// between blocks.
QString compact(QString html)
{
    return html.remove(QLatin1Char('\n'));
}

} // namespace

TEST(HtmlEditorBridge, RoundTripsTextsThroughTheRealEditorPage)
{
    ASSERT_TRUE(QFile::exists(kPage)) << kPage.toStdString();
    WebEngineHtmlEditor editor(kPage, {});
    editor.widget()->resize(800, 500);
    editor.widget()->show();
    // A generous limit: the first page of the engine starts slowly on a busy machine.
    ASSERT_TRUE(editor.load(noteStyle(), 90000));
    ASSERT_TRUE(editor.isReady());

    // An empty editor reads as the empty text, not as a failure.
    const std::optional<QString> empty = editor.getHtml();
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, QString());

    struct Case {
        QString in;
        QString out;
    };
    const QString nbsp(QChar(0x00A0));
    const Case cases[] = {
        {QStringLiteral("<p>Grüße, naïve café — ✓ 日本語</p>"), QStringLiteral("<p>Grüße, naïve café — ✓ 日本語</p>")},
        {QStringLiteral("<p>a&nbsp;b</p>"), QStringLiteral("<p>a") + nbsp + QStringLiteral("b</p>")},
        {QStringLiteral("<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul>"),
         QStringLiteral("<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul>")},
        {QStringLiteral("<p>line<br>break</p>"), QStringLiteral("<p>line<br />break</p>")},
        // Scripts and event handlers never reach the page text.
        {QStringLiteral("<p onclick=\"alert(1)\">safe</p><script>alert(2)</script>"), QStringLiteral("<p>safe</p>")},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(editor.setHtml(c.in)) << c.in.toStdString();
        const std::optional<QString> back = editor.getHtml();
        ASSERT_TRUE(back.has_value()) << c.in.toStdString();
        EXPECT_EQ(compact(*back), c.out);
    }

    // 200 KB of text.
    QString big;
    while (big.size() < 200 * 1024)
        big += QStringLiteral("<p>Paragraph %1 with some words in it.</p>").arg(big.size());
    ASSERT_TRUE(editor.setHtml(big));
    const std::optional<QString> bigBack = editor.getHtml();
    ASSERT_TRUE(bigBack.has_value());
    EXPECT_EQ(compact(*bigBack), big);

    ASSERT_TRUE(editor.setHtml(QString()));
    EXPECT_EQ(editor.getHtml().value_or(QStringLiteral("failed")), QString());
    EXPECT_EQ(editor.blockedRequests(), 0);
}

TEST(HtmlEditorBridge, PageThatNeverStartsEndsInTheTimeout)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("minimal.htm"));
    // The API is there but the editor never becomes ready.
    test::writeFile(page, "<!DOCTYPE html><html><body><script>"
                          "window.qfmEditor={init:function(){return true;},isReady:function(){return false;},"
                          "getHtml:function(){throw new Error('not ready');},setHtml:function(){return true;}};"
                          "</script></body></html>");
    WebEngineHtmlEditor editor(page, {});
    EXPECT_FALSE(editor.load({}, 1500));
    EXPECT_FALSE(editor.isReady());
    EXPECT_FALSE(editor.getHtml().has_value());
    EXPECT_FALSE(editor.setHtml(QStringLiteral("<p>x</p>")));
    // Reads of a page that throws fail instead of reading as empty.
    EXPECT_FALSE(editor.evaluate(QStringLiteral("qfmEditor.getHtml()")).has_value());

    WebEngineHtmlEditor missing(dir.filePath(QStringLiteral("absent.htm")), {});
    EXPECT_FALSE(missing.load({}, 3000));
}

TEST(HtmlEditorBridge, SourceDialogKeepsThePageTextUntilItCloses)
{
    WebEngineHtmlEditor editor(kPage, {});
    editor.widget()->resize(800, 500);
    editor.widget()->show();
    ASSERT_TRUE(editor.load({}, 90000));
    ASSERT_TRUE(editor.setHtml(QStringLiteral("<p>Before</p>")));
    EXPECT_FALSE(editor.hasOpenDialog());
    const auto evaluateTrue = [&](const QString &script) {
        const std::optional<QVariant> value = editor.evaluate(script);
        return value && value->toBool();
    };

    // The source view, as its toolbar button opens it; the author types there.
    ASSERT_TRUE(evaluateTrue(QStringLiteral("(tinymce.activeEditor.execCommand('mceCodeEditor'), true)")));
    ASSERT_TRUE(test::waitUntil([&] { return evaluateTrue(QStringLiteral("!!document.querySelector('.tox-dialog textarea')")); }, 10000));
    ASSERT_TRUE(evaluateTrue(QStringLiteral(
        "(function(){var t=document.querySelector('.tox-dialog textarea');"
        "t.value='<p>Typed in the source</p>';t.dispatchEvent(new Event('input',{bubbles:true}));return true;})()")));

    // Meanwhile the page's text is neither read as if the dialog were not
    // there nor replaced under it.
    EXPECT_TRUE(editor.hasOpenDialog());
    EXPECT_FALSE(editor.getHtml().has_value());
    EXPECT_FALSE(editor.setHtml(QStringLiteral("<p>Another page</p>")));

    // Saved, what was typed there is the page's text.
    ASSERT_TRUE(evaluateTrue(QStringLiteral(
        "(function(){var b=Array.from(document.querySelectorAll('.tox-dialog button'))"
        ".find(function(x){return x.textContent.trim()==='Save';});if(!b)return false;b.click();return true;})()")));
    ASSERT_TRUE(test::waitUntil([&] { return !editor.hasOpenDialog(); }, 10000));
    EXPECT_EQ(compact(editor.getHtml().value_or(QStringLiteral("failed"))), QStringLiteral("<p>Typed in the source</p>"));
}

// Stored text the editor page shows inert but hands back live: through Next
// the book file holds none of it, while the editor's text of ordinary
// formatting is stored as the editor wrote it.
TEST(HtmlEditorBridge, NextStoresTheEditorsTextWithNothingLive)
{
    QTemporaryDir dir;
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    clsLab book(app);
    ASSERT_TRUE(test::placeTourBook(book, dir.path()));
    WebEngineHtmlEditor editor(kPage, {});
    editor.widget()->resize(800, 500);
    editor.widget()->show();
    QToolBar bar;
    EditorToolbar toolbar(app);
    toolbar.build(&bar);
    test::RecordingEditorView view;
    PageEditorSession session(app, book, editor, toolbar, view, {});
    IHtmlEditor::PageOptions options = noteStyle();
    ASSERT_TRUE(session.load(options));
    ASSERT_TRUE(editor.isReady());

    const QString ordinary = QStringLiteral(
        "<h2>Title</h2><p class=\"qf-note\"><strong>bold</strong> <em>it</em> 1 &lt; 2 &amp; \"q\"</p>"
        "<ul><li>one</li><li>two</li></ul>"
        "<table style=\"border-collapse: collapse;\" border=\"1\"><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"
        "<p><a href=\"https://example.org/?a=1&amp;b=2\">web</a> <a href=\"mailto:ann@example.org\">mail</a> "
        "<img src=\"pic 1.png\" alt=\"a &quot;b&quot;\" width=\"12\" height=\"8\" /><br />end</p>");
    const QString hostile = QStringLiteral(
        "<p>kept</p><!--mce:protected %3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E-->"
        "<p><a href=\"page2.htm\" data-mce-href=\"javascript:alert(2)\">link</a></p>"
        "<!--mce:protected %3Ca%20href%3D%22JaVa%26%23x09%3BScRiPt%3Aalert(3)%22%3Ex%3C%2Fa%3E-->");

    // The editor's own text of the ordinary page, as it would be stored
    // without cleaning.
    ASSERT_TRUE(editor.setHtml(ordinary));
    const std::optional<QString> asWritten = editor.getHtml();
    ASSERT_TRUE(asWritten.has_value());
    // The hostile page does come back live from the editor page: the
    // cleaning on our side is what keeps it out of the book.
    ASSERT_TRUE(editor.setHtml(hostile));
    const QString live = editor.getHtml().value_or(QString());
    EXPECT_TRUE(live.contains(QStringLiteral("onerror"))) << live.toStdString();
    EXPECT_TRUE(live.contains(QStringLiteral("javascript:alert(2)"))) << live.toStdString();

    session.mnuNext_Click();
    ASSERT_TRUE(editor.setHtml(ordinary));
    session.mnuNext_Click();
    ASSERT_TRUE(book.LabToXMLFile());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();

    const QString saved = QString::fromUtf8(test::readFile(book.labPath() + QStringLiteral("qframe.xml")));
    EXPECT_TRUE(saved.contains(QStringLiteral("kept"))) << saved.toStdString();
    // The editor takes its own copy of an address for the address; that
    // one is a script's, so the link keeps its text only.
    EXPECT_TRUE(saved.contains(QStringLiteral("<a>link</a>"))) << saved.toStdString();
    QString squeezed = saved.toLower();
    squeezed.remove(QRegularExpression(QStringLiteral("[\\x00-\\x20]")));
    for (const char *live : {"onerror", "javascript:", "data-mce-", "mce:protected", "alert"})
        EXPECT_FALSE(squeezed.contains(QLatin1String(live))) << live << " in " << saved.toStdString();
    // Ordinary formatting is stored byte for byte as the editor wrote it.
    book.SlideIndex = 2;
    EXPECT_EQ(book.CurrentText(), *asWritten);
    EXPECT_EQ(inertHtml(*asWritten), *asWritten);
}
