// The description box of the new-book and the book-properties dialogs on a
// real X server, typed into as a user would (xdotool): Tab leaves the box
// for the next field, as in every other box of the dialogs, and types no
// tab into the description.
#include "TestSupport.h"
#include "X11Waits.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/frmEdit.h"
#include "editor/frmNewLab.h"
#include "platform/fs/FileSys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <memory>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

bool typeKeys(const QStringList &keys)
{
    return xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keys);
}

} // namespace

TEST(BookDialogTabX11, TabLeavesTheDescriptionForTheNextField)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    const QString shelf = dir.filePath(QStringLiteral("Shelf"));
    const QString bookFolder = FileSys::join(shelf, QStringLiteral("Tools/Office/Books/Tour"));
    ASSERT_TRUE(FileSys::copyFolder(qfm::test::kSampleBook, bookFolder, true));

    clsLab book(app);
    book.TopDir = shelf + QLatin1Char('/');
    book.LabType = QStringLiteral("Tools");
    book.LabCategory = QStringLiteral("Office");
    book.CurrentFormat = QStringLiteral("Book");
    book.LabName = QStringLiteral("Tour");

    const struct {
        const char *dialog;
        const char *description;
        const char *next; ///< the field after the description
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"new book", "Text4", "Text2",
         [&] {
             return std::make_unique<frmNewLab>(app, book, NewBookTree{},
                                                [](frmNewLab::Resolution) { return false; });
         }},
        {"book properties", "txtDescription", "txtKeywords",
         [&] {
             return std::make_unique<frmEdit>(app, book, book.labPath(),
                                              [](frmEdit::Resolution) { return false; });
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        const std::unique_ptr<QDialog> dialog = c.make();
        auto *description = dialog->findChild<QPlainTextEdit *>(QLatin1String(c.description));
        auto *next = dialog->findChild<QLineEdit *>(QLatin1String(c.next));
        ASSERT_TRUE(description && next);
        description->clear();
        next->clear();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }, 10000));
        description->setFocus();
        ASSERT_TRUE(waitUntil([&] { return description->hasFocus(); }, 10000));
        // The toolkit can call the dialog active before the X server has
        // given it the keyboard; keys typed before then go elsewhere.
        ASSERT_TRUE(waitUntil([&] { return test::serverFocusIn(dialog.get()); }))
            << "the X server did not give the dialog the keyboard";

        ASSERT_TRUE(typeKeys({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Tab"),
                              QStringLiteral("n"), QStringLiteral("e"), QStringLiteral("d")}));
        ASSERT_TRUE(waitUntil(
            [&] { return next->text().size() + description->toPlainText().size() >= 5; }, 10000))
            << "typed: " << description->toPlainText().toStdString() << " | "
            << next->text().toStdString();
        EXPECT_EQ(description->toPlainText(), QStringLiteral("ab"));
        EXPECT_EQ(next->text(), QStringLiteral("ned"));
        dialog->reject();
    }
}
