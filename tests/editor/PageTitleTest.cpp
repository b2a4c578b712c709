// The editor's window title and the title a page gets from its text.
#include "editor/PageTitle.h"
#include "platform/text/SedEngine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace qfm;

TEST(PageTitle, CaptionNamesPageCountAndBook)
{
    // The caption joins the action, the page number, the page count and the book name, with two
    // spaces between the parts.
    EXPECT_EQ(editorCaption(QStringLiteral("Editing"), 2, 7, QStringLiteral("Demo")),
              QStringLiteral("Editing  2 of 7  Demo"));
}

// The cases show the rule by example: text is taken from inside the page's markup and line breaks
// are dropped. A 100-character text is kept whole. The 101-character text is cut just after its
// first full stop, at 30 characters. A 300-character text with no full stop stays whole. The
// "[Empty]" title counts as no title. A page that already has a title, or that still holds the
// blank page text, gets no derived title.
TEST(PageTitle, DerivedTitleFollowsTheLengthAndFullStopRule)
{
    const SedEngine sed;
    // The blank page text is passed as the last argument of every call, so a page can be compared
    // against it.
    const QString blank = blankPageText(QStringLiteral("Demo"));
    const QString sentence = QStringLiteral("A short line.");
    const QString hundred(100, QLatin1Char('x'));
    // 101 characters whose first full stop is the 30th.
    const QString stopAt30 = QString(29, QLatin1Char('a')) + QLatin1Char('.') + QString(71, QLatin1Char('b'));
    const QString noStop(300, QLatin1Char('z'));
    struct Case {
        QString text;
        QString title;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("<p>") + sentence + QStringLiteral("</p>"), QString(), sentence},
        {QStringLiteral("<p>") + sentence + QStringLiteral("</p>"), QStringLiteral("[Empty]"), sentence},
        {QStringLiteral("<p>") + hundred + QStringLiteral("</p>"), QString(), hundred},
        {QStringLiteral("<p>") + stopAt30 + QStringLiteral("</p>"), QString(), stopAt30.left(30)},
        {noStop, QString(), noStop},
        {QStringLiteral("<p>first\r\nsecond</p>"), QString(), QStringLiteral("firstsecond")},
        {QStringLiteral("<html><body><p>In the body.</p></body></html>"), QString(), QStringLiteral("In the body.")},
        {QStringLiteral("<p>a&nbsp;b</p>"), QString(), QStringLiteral("a&nbsp;b")},
        // A page with a title keeps it; a blank page gets none.
        {QStringLiteral("<p>Text.</p>"), QStringLiteral("Kept"), std::nullopt},
        {blank, QString(), std::nullopt},
    };
    // The text is streamed into the failure message so a failing case can be told apart from the
    // others.
    for (const Case &c : cases)
        EXPECT_EQ(derivedPageTitle(sed, c.text, c.title, blank), c.expected) << c.text.toStdString();
    // The size checks restate the lengths as plain numbers: the cut at the first full stop gives
    // 30, and the 300 characters with no full stop stay whole.
    EXPECT_EQ(derivedPageTitle(sed, QStringLiteral("<p>") + stopAt30 + QStringLiteral("</p>"), QString(), blank)
                  ->size(),
              30);
    EXPECT_EQ(derivedPageTitle(sed, noStop, QString(), blank)->size(), 300);
}
