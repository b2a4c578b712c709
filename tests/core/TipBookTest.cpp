/*
 * Checks the tip book and the tip window. The book's file name is taken from the program title,
 * the book steps through tips rendered by an XSLT sheet and wraps round, and it is empty when its
 * files are missing. The window stores the show-tips choice however it closes. Each test writes
 * its tip and sheet files into a temporary folder; the window test puts them under lang/EN, named
 * after its title and language.
 */
#include "core/AppState.h"
#include "core/TipBook.h"
#include "core/windows/frmTip.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

using namespace qfm;

namespace {

// The sheet turns its input into one paragraph of class tip holding the first title it finds.
const QByteArray kSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"/\"><p class=\"tip\"><xsl:value-of select=\"//title\"/></p></xsl:template>"
    "</xsl:stylesheet>";

// Builds a tips file with count items in one group, titled Tip 0 up to Tip count-1.
QByteArray tipsFile(int count)
{
    QByteArray xml = "<tips><group>";
    for (int i = 0; i < count; ++i)
        xml += "<item><title>Tip " + QByteArray::number(i) + "</title></item>";
    return xml + "</group></tips>";
}

} // namespace

TEST(TipBook, FileNameFollowsTheTitle)
{
    // The name is the lower-cased first letter of the title followed by tips.xml.
    EXPECT_EQ(TipBook::tipFileName(QStringLiteral("Quillframe Maker")), QStringLiteral("qtips.xml"));
    EXPECT_EQ(TipBook::tipFileName(QStringLiteral("Zeta")), QStringLiteral("ztips.xml"));
}

TEST(TipBook, NextTipWrapsRound)
{
    QTemporaryDir dir;
    qfm::test::writeFile(dir.filePath(QStringLiteral("tips.xsl")), kSheet);
    for (int count : {1, 3}) {
        qfm::test::writeFile(dir.filePath(QStringLiteral("qtips.xml")), tipsFile(count));
        TipBook tips;
        tips.load(dir.filePath(QStringLiteral("qtips.xml")), dir.filePath(QStringLiteral("tips.xsl")));
        ASSERT_EQ(tips.count(), count);
        // Starting at the last index, the first advance wraps to 0. With 3 tips the indices run 0,
        // 1, 2, 0 and with 1 tip they run 0, 0, so the first and last tips shown are both Tip 0.
        tips.tipIndex = count - 1;
        QStringList shown;
        for (int i = 0; i < count + 1; ++i) {
            tips.advance();
            QString html;
            ASSERT_TRUE(tips.currentHtml(html));
            shown << html.trimmed();
        }
        EXPECT_EQ(shown.first(), QStringLiteral("<p class=\"tip\">Tip 0</p>"));
        EXPECT_EQ(shown.last(), shown.first()) << count;
    }
}

TEST(TipBook, MissingFilesGiveNoTip)
{
    QTemporaryDir dir;
    TipBook tips;
    tips.load(dir.filePath(QStringLiteral("none.xml")), dir.filePath(QStringLiteral("none.xsl")));
    EXPECT_EQ(tips.count(), 0);
    // On an empty book, choosing a start and advancing do not fail. currentHtml still succeeds and
    // clears the old text.
    tips.chooseRandomStart();
    tips.advance();
    QString html = QStringLiteral("old");
    EXPECT_TRUE(tips.currentHtml(html));
    EXPECT_TRUE(html.isEmpty());
}

TEST(frmTip, ClosingStoresTheChoiceWhateverCloses)
{
    QTemporaryDir dir;
    AppState app;
    app.ProgramFolder = dir.path();
    app.AppTitle = QStringLiteral("Quillframe Maker");
    app.settings.lang = QStringLiteral("EN");
    qfm::test::writeFile(dir.filePath(QStringLiteral("lang/EN/tips.xsl")), kSheet);
    qfm::test::writeFile(dir.filePath(QStringLiteral("lang/EN/qtips.xml")), tipsFile(2));

    for (bool initially : {true, false}) {
        app.settings.showTips = initially;
        frmTip tip(app);
        auto *combo = tip.findChild<QComboBox *>(QStringLiteral("Combo1"));
        ASSERT_TRUE(combo);
        // Index 0 means show tips and 1 means do not.
        EXPECT_EQ(combo->currentIndex(), initially ? 0 : 1);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("showtips"));  // no language file: the ids
        EXPECT_TRUE(tip.findChild<QTextBrowser *>(QStringLiteral("WebBrowser1"))->toPlainText().startsWith(QStringLiteral("Tip")));
        combo->setCurrentIndex(initially ? 1 : 0);
        // Escape is sent once exec has started its loop. QDialog answers Escape by rejecting, and
        // the flipped choice is stored all the same.
        QTimer::singleShot(0, &tip, [&tip] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&tip, &escape);
        });
        tip.exec();
        EXPECT_EQ(app.settings.showTips, !initially);
    }
}
