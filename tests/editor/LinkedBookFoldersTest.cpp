// A book folder from someone else whose picture folders, final copy or
// itself are symbolic links to a folder outside the shelf: a capture, a
// regeneration of the pictures, a shelf regeneration and the page editor
// write nothing there and say which folder they refused. Here because this test program
// links the capture and the publishing alike.
#include "book/BookTreeNode.h"
#include "book/clsLab.h"
#include "capture/CaptureService.h"
#include "capture/FakeClipboard.h"
#include "capture/PagePictures.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "editor/PageEditorSession.h"
#include "platform/fs/FileSys.h"
#include "platform/screen/FakeDesktop.h"
#include "publish/RegenerateShelf.h"
#include "publish/ShelfOptions.h"

#include "EditorTestSupport.h"
#include "SampleShelf.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qfm {
namespace {

const QString kBookPath = QStringLiteral("A1 Start/B1 First/Books/Book One");

enum class Work { Capture, CaptureFullSize, RegeneratePictures, RegenerateShelf, OpenInEditor, BookCommand };

struct Case {
    const char *what;
    Work work;
    QString linked; // below the book folder; empty: the book folder itself
};

TEST(LinkedBookFolders, NothingIsWrittenThroughALinkOutOfTheShelf)
{
    const Case cases[] = {
        {"capture, thumbnails", Work::Capture, QStringLiteral("thumbnails")},
        {"capture, full size", Work::CaptureFullSize, QStringLiteral("highres")},
        {"pictures, thumbnails", Work::RegeneratePictures, QStringLiteral("thumbnails")},
        {"pictures, full size", Work::RegeneratePictures, QStringLiteral("highres")},
        {"shelf, thumbnails", Work::RegenerateShelf, QStringLiteral("thumbnails")},
        {"shelf, full size", Work::RegenerateShelf, QStringLiteral("highres")},
        {"shelf, final copy", Work::RegenerateShelf, QStringLiteral("final")},
        {"shelf, book folder", Work::RegenerateShelf, QString()},
        {"editor, book folder", Work::OpenInEditor, QString()},
        {"book command, book folder", Work::BookCommand, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString shelf = dir.path() + QStringLiteral("/shelf/");
        const QString outside = dir.path() + QStringLiteral("/outside");
        const QString book = shelf + kBookPath;

        test::RecordingReporter reporter;
        AppState app;
        test::useBuiltProgram(app, reporter);
        ShelfOptionFields fields;
        fields.bookshelfName = QStringLiteral("Sample shelf");
        fields.maxImageWidth = 500;
        fields.thumbnailHeight = 120;
        fields.maxHRWidth = 1600;
        ASSERT_TRUE(test::makeShelf(app, shelf, fields));
        ASSERT_TRUE(SetShelfOption(shelf, QStringLiteral("saveHighRes"), QStringLiteral("true")));

        // The outside folder is someone's own: a photo a regeneration would
        // narrow, a note, and for a linked book folder a whole book.
        ASSERT_TRUE(QDir().mkpath(outside));
        QImage photo(2000, 40, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        ASSERT_TRUE(photo.save(outside + QStringLiteral("/pic01.jpg")));
        test::writeFile(outside + QStringLiteral("/note.txt"), "mine");
        if (c.linked.isEmpty()) {
            ASSERT_TRUE(FileSys::copyFolder(qfm::test::kSampleBook, outside, true));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(book).path()));
        } else {
            ASSERT_TRUE(FileSys::copyFolder(qfm::test::kSampleBook, book, true));
            QDir(book + QLatin1Char('/') + c.linked).removeRecursively();
        }
        const QString link = c.linked.isEmpty() ? book : FileSys::join(book, c.linked);
        ASSERT_TRUE(QFile::link(outside, link));
        const QMap<QString, QByteArray> before = test::filesBelow(outside);

        clsLab lab(app);
        lab.TopDir = shelf;
        lab.LabType = QStringLiteral("A1 Start");
        lab.LabCategory = QStringLiteral("B1 First");
        lab.CurrentFormat = QStringLiteral("Book");
        lab.LabName = QStringLiteral("Book One");
        Status status;
        switch (c.work) {
        case Work::Capture:
        case Work::CaptureFullSize: {
            PagePictures pictures;
            FakeDesktop desktop;
            FakeClipboard clipboard;
            desktop.screen = QImage(800, 600, QImage::Format_RGB32);
            desktop.screen.fill(Qt::red);
            app.VidDisplay.saveHighRes = c.work == Work::CaptureFullSize;
            CaptureService capture({app, pictures, desktop, clipboard, [&lab] { return &lab; }});
            status = capture.SnapAndSave(lab.labPath(), QStringLiteral("pic05.png"),
                                         QStringLiteral("png"), 0);
            break;
        }
        case Work::RegeneratePictures:
            status = lab.regenResizePics();
            break;
        case Work::RegenerateShelf: {
            app.RegenPictures = true;
            RegenerateShelfArgs args;
            args.folder = shelf;
            args.name = QStringLiteral("Sample shelf");
            args.threads = 1;
            const RegenerateShelfResult result = RegenerateShelf(app, args);
            EXPECT_EQ(result.booksDone, 0);
            EXPECT_EQ(result.booksFailed, 1);
            status = reporter.contains(link) ? Status::failure(link) : Status::success();
            break;
        }
        case Work::OpenInEditor: {
            // The editor's lock and its saves would land in the outside folder.
            FakeHtmlEditor html;
            QToolBar bar;
            EditorToolbar toolbar(app);
            toolbar.build(&bar);
            test::RecordingEditorView view;
            PageEditorSession session(app, lab, html, toolbar, view, [](clsLab &) { return Status::success(); });
            status = session.load({});
            break;
        }
        case Work::BookCommand:
            // Every command on the tree's book takes it through here first.
            status = lab.SetLabels(BookTreeNode{link, QStringLiteral("Book One"), shelf});
            if (status.ok()) // the command goes on and writes the book
                (void)lab.LabToXMLFile();
            break;
        }
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(status.message().contains(link)) << status.message().toStdString();
        EXPECT_EQ(test::filesBelow(outside), before);
        // Nothing was made beside the shelf either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("outside"), QStringLiteral("shelf")}));
    }
}

} // namespace
} // namespace qfm
