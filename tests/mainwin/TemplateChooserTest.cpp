// The template chooser with the fake browser pane.
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/frmSelectTemplate.h"
#include "ShelfDialogFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qfm;

namespace {

class TemplateChooserTest : public test::ShelfDialogFixture {
protected:
    frmSelectTemplate::BrowserFactory fake()
    {
        return [](QWidget *) { return std::make_unique<FakeBrowserPane>(); };
    }
    QString library() const { return app.ProgramFolder + QStringLiteral("/bookshelf_files_lib"); }
};

TEST_F(TemplateChooserTest, ListsTheLibraryAndPreviewsEachTemplate)
{
    test::writeFile(library() + QStringLiteral("/quillframe paper/description.txt"), "Warm paper\r\ntones\nfor books.");
    ASSERT_TRUE(QDir().mkpath(library() + QStringLiteral("/zz plain")));
    frmSelectTemplate chooser(app, fake());
    auto *combo = chooser.findChild<QComboBox *>(QStringLiteral("Combo1"));
    auto *description = chooser.findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
    ASSERT_TRUE(combo && description);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("quillframe default"));
    EXPECT_EQ(chooser.preview().address(),
              QUrl::fromLocalFile(library() + QStringLiteral("/quillframe default/index.htm")));

    combo->setCurrentIndex(1);
    EXPECT_EQ(chooser.preview().address(),
              QUrl::fromLocalFile(library() + QStringLiteral("/quillframe paper/index.htm")));
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Warm papertonesfor books."));
    // A template without a description keeps the one shown.
    combo->setCurrentIndex(2);
    EXPECT_EQ(chooser.preview().address(), QUrl::fromLocalFile(library() + QStringLiteral("/zz plain/index.htm")));
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Warm papertonesfor books."));
    EXPECT_EQ(chooser.chosenTemplate(), QStringLiteral("zz plain"));
}

// The chooser is not modal while it is built: a yield there would run input
// waiting for the dialog below it, such as a second click on its Change button.
TEST_F(TemplateChooserTest, BuildingTheChooserRunsNoWaitingInput)
{
    QPushButton change;
    int clicks = 0;
    QObject::connect(&change, &QPushButton::clicked, [&clicks] { ++clicks; });
    QMetaObject::invokeMethod(&change, &QAbstractButton::click, Qt::QueuedConnection);
    {
        frmSelectTemplate chooser(app, fake());
        EXPECT_EQ(clicks, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

} // namespace
