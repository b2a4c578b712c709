// The HTML editor bridge with the real editor page of the program folder:
// texts go in and come back, an empty editor reads as "", and a page that
// never starts ends in the timeout. No request leaves the view.
#include "editor/WebEngineHtmlEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

using namespace qfm;

namespace {

const QString kPage = QStringLiteral(QFM_BUILT_PROGRAM_DIR "/editor/minimal.htm");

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
    IHtmlEditor::PageOptions options;
    QJsonObject style;
    style.insert(QStringLiteral("title"), QStringLiteral("Note"));
    style.insert(QStringLiteral("block"), QStringLiteral("p"));
    style.insert(QStringLiteral("classes"), QStringLiteral("qf-note"));
    options.styles.append(style);
    options.contentStyle = QStringLiteral("p { color: #123456; }");
    // A generous limit: the first page of the engine starts slowly on a busy machine.
    ASSERT_TRUE(editor.load(options, 90000));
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
