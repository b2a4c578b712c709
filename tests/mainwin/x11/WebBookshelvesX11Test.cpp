// The web-bookshelves dialog on an X server, clicked through it as a user
// would (xdotool sends the clicks through XTest): Delete removes a row only
// once the user has chosen one.
#include "core/AppState.h"
#include "mainwin/frmWebBookshelves.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

bool clickAt(QWidget *widget, const QPoint &local)
{
    const QPoint at = widget->mapToGlobal(local);
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

TEST(WebBookshelvesX11, DeleteRemovesOnlyARowTheUserChose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    app.XmlConfig.setPath(dir.filePath(QStringLiteral("qfconfig.xml")));
    ASSERT_TRUE(app.LangTexts.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    app.Bookshelves.Add(QStringLiteral("web:First"), QStringLiteral("https://first.example/"));
    app.Bookshelves.Add(QStringLiteral("web:Second"), QStringLiteral("https://second.example/"));
    app.Bookshelves.Add(QStringLiteral("Local"), dir.filePath(QStringLiteral("local")));
    ASSERT_TRUE(SaveSettings(app));

    frmWebBookshelves dialog(app);
    auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("fg2"));
    auto *del = dialog.findChild<QPushButton *>(QStringLiteral("btnDel"));
    ASSERT_TRUE(grid && del);
    int clicks = 0;
    QObject::connect(del, &QPushButton::clicked, [&clicks] { ++clicks; });
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return dialog.isActiveWindow(); }, 10000));
    // The grid, or the cell editor it opens at once, has the focus.
    ASSERT_TRUE(waitUntil([&] { return grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()); },
                          10000));
    // The grid holds a current cell although the user chose none.
    ASSERT_EQ(grid->currentRow(), 0);

    ASSERT_TRUE(clickAt(del, del->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return clicks == 1; }, 10000));
    EXPECT_EQ(grid->rowCount(), 2) << "Delete right after opening removed a row";
    EXPECT_FALSE(dialog.changed());

    // A click on the second row chooses it; Delete then removes that one.
    QTableWidgetItem *second = grid->item(1, 0);
    ASSERT_TRUE(second);
    ASSERT_TRUE(clickAt(grid->viewport(), grid->visualItemRect(second).center()));
    ASSERT_TRUE(waitUntil([&] { return grid->selectionModel()->isRowSelected(1, {}); }, 10000));
    ASSERT_TRUE(clickAt(del, del->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return clicks == 2; }, 10000));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("First"));
    EXPECT_TRUE(dialog.changed());
    dialog.reject();
}
