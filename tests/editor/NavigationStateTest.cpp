// The page controls for the first, a middle and the last page, and the
// go-to lists.
#include "core/clsHash.h"
#include "editor/NavigationState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace qfm;

TEST(NavigationState, FirstMiddleAndLastPages)
{
    clsHash copyrights;
    copyrights.set(QStringLiteral("cc"), QStringLiteral("Creative text"));
    const QStringList titles{QStringLiteral("One"), QStringLiteral("Two"), QString(), QStringLiteral("Four"),
                             QStringLiteral("Five")};
    struct Case {
        int page;
        int count;
        bool prev;
        std::optional<bool> forward;
    };
    const Case cases[] = {
        {1, 1, false, std::nullopt}, // a single page: forward commands keep their state
        {1, 5, false, true},
        {3, 5, true, true},
        {5, 5, true, std::nullopt},
    };
    for (const Case &c : cases) {
        const NavigationState state =
            navigationState(c.page, c.count, titles, QStringLiteral("Page"), copyrights, QStringLiteral("cc"));
        EXPECT_EQ(state.prevEnabled, c.prev) << c.page << " of " << c.count;
        EXPECT_EQ(state.forwardEnabled, c.forward) << c.page << " of " << c.count;
        EXPECT_TRUE(state.nextEnabled);
        ASSERT_EQ(state.gotoMenu.size(), c.count);
        ASSERT_EQ(state.gotoList.size(), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(state.gotoList.at(i).key, QStringLiteral("goto_%1").arg(i + 1));
            EXPECT_EQ(state.gotoList.at(i).text, QStringLiteral("Page %1").arg(i + 1));
            EXPECT_EQ(state.gotoList.at(i).enabled, i + 1 != c.page);
        }
        EXPECT_EQ(state.copyrightText, QStringLiteral("Creative text"));
    }
    const NavigationState five = navigationState(3, 5, titles, QStringLiteral("Page"), copyrights, QString());
    EXPECT_EQ(five.gotoMenu.at(0), QStringLiteral("Slide 1: One"));
    // An empty title ends with the colon and one blank.
    EXPECT_EQ(five.gotoMenu.at(2), QStringLiteral("Slide 3: "));
}

TEST(NavigationState, UnknownCopyrightKeyShowsNothingAndLeavesTheTable)
{
    clsHash copyrights;
    copyrights.set(QStringLiteral("cc"), QStringLiteral("Creative text"));
    const NavigationState state =
        navigationState(1, 1, {}, QStringLiteral("Page"), copyrights, QStringLiteral("missing"));
    EXPECT_TRUE(state.copyrightText.isEmpty());
    EXPECT_EQ(copyrights.count(), 1);
    EXPECT_FALSE(copyrights.contains(QStringLiteral("missing")));
}

TEST(NavigationState, GotoListShrinksWithThePageCount)
{
    const clsHash none;
    EXPECT_EQ(navigationState(2, 6, {}, QStringLiteral("Page"), none, {}).gotoList.size(), 6);
    EXPECT_EQ(navigationState(2, 4, {}, QStringLiteral("Page"), none, {}).gotoList.size(), 4);
}
