/*
 * Checks the pieces that give a numbered marker its look. MarkerRegion turns a one-letter
 * direction into the clickable region of body plus pointer. NextMarkerDirection steps through the
 * four directions. MarkerColorsFor maps a colour word to a background and a text colour.
 */
#include "overlays/MarkerShape.h"

#include <gtest/gtest.h>

using namespace qfm;

TEST(MarkerShape, PointerJoinsTheBodyOnTheChosenSide)
{
    struct Case {
        const char *direction;
        QPoint insideTip;    // just inside the pointer's tip
        QPoint outsideTip;   // the opposite side, beyond the body
    };
    // Each case pairs a point just inside the pointer's tip with a point on the far side of the
    // body, so a pointer drawn on both sides, or on the wrong side, fails.
    const Case cases[] = {
        {"u", {37, 5}, {37, 70}},
        {"r", {69, 40}, {5, 40}},
        {"d", {37, 74}, {37, 8}},
        {"l", {3, 40}, {70, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction);
        const QRegion region = MarkerRegion(QString::fromLatin1(c.direction));
        EXPECT_TRUE(region.contains(QPoint(37, 40)));        // the body
        EXPECT_TRUE(region.contains(c.insideTip));
        EXPECT_FALSE(region.contains(c.outsideTip));
        EXPECT_FALSE(region.contains(QPoint(0, 0)));         // corners let clicks through
        EXPECT_FALSE(region.contains(QPoint(76, 75)));
    }
    // A letter that is not a direction gives the bare body, with no pointer.
    EXPECT_EQ(MarkerRegion(QStringLiteral("x")), QRegion(kMarkerBody));
}

TEST(MarkerShape, DirectionsTurnClockwiseAndColoursFollowTheirWord)
{
    // An empty direction steps to "r", as "u" does.
    EXPECT_EQ(NextMarkerDirection(QString()), QStringLiteral("r"));
    QString direction = QStringLiteral("u");
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        seen << (direction = NextMarkerDirection(direction));
    EXPECT_EQ(seen, (QStringList{"r", "d", "l", "u"}));

    MarkerColors colors;
    ASSERT_TRUE(MarkerColorsFor(QStringLiteral("yellow"), &colors));
    EXPECT_EQ(colors.background, QColor(255, 255, 0));
    EXPECT_EQ(colors.text, QColor(0, 0, 0));
    ASSERT_TRUE(MarkerColorsFor(QStringLiteral("black"), &colors));
    EXPECT_EQ(colors.text, QColor(255, 255, 255));
    // A capitalised word and an empty word are refused with false.
    EXPECT_FALSE(MarkerColorsFor(QStringLiteral("Red"), &colors));
    EXPECT_FALSE(MarkerColorsFor(QString(), &colors));
}
