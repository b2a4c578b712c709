// The book-properties dialog: the fields read from and written to the book
// file, the copyright rules, the keys, and a book file that does not parse.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/BookProperties.h"
#include "editor/frmEdit.h"
#include "platform/xml/XmlDocument.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>

using namespace qfm;
using qfm::test::readFile;
using qfm::test::RecordingReporter;
using qfm::test::writeFile;

namespace {

const QString kFree = QStringLiteral("Free to share with credit");
const QString kAll = QStringLiteral("All rights reserved");

struct BookFixture {
    QTemporaryDir dir;
    AppState app;
    RecordingReporter reporter;

    BookFixture()
    {
        app.reporter = &reporter;
        // The two entries with the `kAll` text are added "ar" first, then "ar2". The first test
        // relies on this order: saving that text stores "ar2".
        app.CopyrightTexts.Add(QStringLiteral("cc"), kFree);
        app.CopyrightTexts.Add(QStringLiteral("ar"), kAll);
        app.CopyrightTexts.Add(QStringLiteral("ar2"), kAll);
    }
    // The trailing slash matters: the options test appends a bare file name to this path.
    QString shelf() const { return dir.path() + QStringLiteral("/Shelf/"); }

    /// A book object placed as the main window's edit command places it.
    std::unique_ptr<clsLab> placedBook()
    {
        // Every call makes a new book from the same five fields. `folder()` and `file()` build one
        // just to ask for its path, so that path depends on these fields alone.
        auto book = std::make_unique<clsLab>(app);
        book->TopDir = shelf();
        book->LabType = QStringLiteral("Tools");
        book->LabCategory = QStringLiteral("Office");
        book->CurrentFormat = QStringLiteral("Book");
        book->LabName = QStringLiteral("Tour");
        return book;
    }
    QString folder() { return placedBook()->labPath(); }
    // The file name is appended directly, so the folder path from `labPath` is taken to end with a
    // separator.
    QString file() { return folder() + QStringLiteral("qframe.xml"); }

    /// Writes a book with one page and the given copyright key.
    void writeBook(const QString &copyrightKey)
    {
        auto book = placedBook();
        // The book's folder is made before the write that goes into it.
        QDir().mkpath(book->labPath());
        book->BookCopyright = copyrightKey;
        book->BookCopyrightOwner = QStringLiteral("Ann Owner");
        book->BookCopyrightYear = QStringLiteral("2024");
        book->BookAuthor = QStringLiteral("Ann Author");
        book->BookAuthorEmail = QStringLiteral("ann@example.org");
        book->Description = QStringLiteral("A short tour");
        book->bookKeywords = QStringLiteral("tour, start");
        // Page 1 is given a text, which makes a one-page book. The first test later expects
        // `MaxCount` to be 1 after a reread.
        book->GoToSlide(1);
        book->setCurrentText(QStringLiteral("Page one"));
        // A fatal assertion here leaves only `writeBook`; the calling test goes on and fails on
        // its own checks.
        ASSERT_TRUE(book->LabToXMLFile().ok());
    }

    // The file is loaded afresh on each call, so the result shows what is on disk, not what the
    // book object holds. A failed load is recorded against the running test.
    QString element(const char *name)
    {
        XmlDocument doc;
        EXPECT_TRUE(doc.load(file()).ok());
        return doc.selectElement(QStringLiteral("/quillframe/") + QLatin1String(name)).text();
    }
};

// `sendEvent` delivers a single Return press straight to the widget, with no release. The dialog
// does not need to be shown for this.
void pressReturn(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(widget, &press);
}

// A missing child is reported under its object name, and the null pointer is still returned to the
// caller.
template <typename T> T *child(QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace

TEST(frmEdit, ShowsTheBookAndWritesChangedFieldsBack)
{
    BookFixture f;
    f.writeBook(QStringLiteral("cc"));
    auto book = f.placedBook();
    int opened = 0;
    // `chosen` starts at R640, so finding R800 afterwards proves the callback received the radio
    // choice.
    frmEdit::Resolution chosen = frmEdit::Resolution::R640;
    frmEdit dialog(f.app, *book, f.folder(), [&](frmEdit::Resolution resolution) {
        ++opened;
        chosen = resolution;
        return true;
    });

    EXPECT_EQ(child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("Tour"));
    EXPECT_EQ(child<QComboBox>(dialog, "cboCopyright")->currentText(), kFree);
    // There is one item per registered entry, including the two entries that share a text.
    EXPECT_EQ(child<QComboBox>(dialog, "cboCopyright")->count(), 3);
    EXPECT_EQ(child<QLineEdit>(dialog, "txtOwner")->text(), QStringLiteral("Ann Owner"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtYear")->text(), QStringLiteral("2024"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtAuthor")->text(), QStringLiteral("Ann Author"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtAuthorEmail")->text(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtKeywords")->text(), QStringLiteral("tour, start"));
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "txtDescription")->toPlainText(), QStringLiteral("A short tour"));
    EXPECT_EQ(child<QCheckBox>(dialog, "chkIndCopy")->checkState(), Qt::Unchecked);
    EXPECT_TRUE(child<QRadioButton>(dialog, "optNoChange")->isChecked());

    // Angle brackets and an ampersand check that the owner survives the write and read unchanged.
    child<QLineEdit>(dialog, "txtOwner")->setText(QStringLiteral("Bea <Owner> & Co"));
    child<QLineEdit>(dialog, "txtKeywords")->setText(QStringLiteral("tour, second"));
    // The second item is chosen, yet the stored key is "ar2". The key is found from the chosen
    // text, not from the item's position.
    child<QComboBox>(dialog, "cboCopyright")->setCurrentIndex(1);
    child<QRadioButton>(dialog, "opt800")->setChecked(true);
    // OK writes the changed fields and then calls the opener once with the checked resolution.
    child<QPushButton>(dialog, "Command1")->click();

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(chosen, frmEdit::Resolution::R800);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join('\n').toStdString();
    // The later of two entries with the same text gives the key.
    EXPECT_EQ(f.element("bookCopyright"), QStringLiteral("ar2"));
    EXPECT_EQ(f.element("bookCopyrightOwner"), QStringLiteral("Bea <Owner> & Co"));
    // A field left untouched keeps the value the file already had.
    EXPECT_EQ(f.element("bookAuthor"), QStringLiteral("Ann Author"));
    EXPECT_EQ(book->BookCopyright, QStringLiteral("ar2"));
    EXPECT_EQ(book->BookCopyrightOwner, QStringLiteral("Bea <Owner> & Co"));
    EXPECT_EQ(book->bookKeywords, QStringLiteral("tour, second"));

    // The book's pages and the rest of the file survive the save.
    auto reread = f.placedBook();
    ASSERT_TRUE(reread->ReadLab().ok());
    EXPECT_EQ(reread->MaxCount(), 1);
    EXPECT_EQ(reread->BookCopyrightOwner, QStringLiteral("Bea <Owner> & Co"));
    EXPECT_EQ(reread->Description, QStringLiteral("A short tour"));
}

TEST(frmEdit, CopyrightRulesOfOk)
{
    struct Case {
        const char *storedKey;
        // `{}` gives a null string. `isNull` below tells it from an empty one, so null means "keep
        // the loaded text".
        QString comboText;                // null: as loaded
        BookPropertiesFields::IndCopy ind; // as OK sees the box
        const char *expectedKey;          // in the book object and, when written, the file
        bool elementsWritten;
    };
    // Example rows: "My own words" is longer than four characters but is no registered text. The
    // stored key becomes empty and the file keeps "Ann Owner", yet the owner still reaches the
    // book object. "Mine", at four characters, reaches neither. An empty stored key with the
    // `kFree` text writes "cc".
    const Case cases[] = {
        {"cc", {}, BookPropertiesFields::IndCopy::Cleared, "cc", true},
        {"cc", {}, BookPropertiesFields::IndCopy::Ticked, "", false},
        {"cc", QStringLiteral("Mine"), BookPropertiesFields::IndCopy::Cleared, "", false},
        {"cc", QStringLiteral("My own words"), BookPropertiesFields::IndCopy::Cleared, "", false},
        {"ind", {}, BookPropertiesFields::IndCopy::Undecided, "", false},
        {"", kFree, BookPropertiesFields::IndCopy::Undecided, "cc", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.storedKey) + " / " + c.comboText.toStdString());
        BookFixture f;
        f.writeBook(QLatin1String(c.storedKey));
        auto book = f.placedBook();
        BookProperties properties(f.app, *book, f.folder());
        BookPropertiesFields fields = properties.load();
        // A stored "ind" or an empty key (`!*storedKey`) loads with the individual box undecided.
        if (QLatin1String(c.storedKey) == QLatin1String("ind") || !*c.storedKey) {
            EXPECT_EQ(fields.indCopy, BookPropertiesFields::IndCopy::Undecided);
        }
        if (!c.comboText.isNull())
            fields.copyrightText = c.comboText;
        fields.indCopy = c.ind;
        fields.owner = QStringLiteral("New Owner");
        // `save` reports success even in the rows where nothing reaches the file.
        ASSERT_TRUE(properties.save(fields).ok());
        EXPECT_EQ(book->BookCopyright, QLatin1String(c.expectedKey));
        if (c.elementsWritten) {
            EXPECT_EQ(f.element("bookCopyrightOwner"), QStringLiteral("New Owner"));
            EXPECT_EQ(f.element("bookCopyright"), QLatin1String(c.expectedKey));
        } else {
            EXPECT_EQ(f.element("bookCopyrightOwner"), QStringLiteral("Ann Owner"));
            EXPECT_EQ(f.element("bookCopyright"), QLatin1String(c.storedKey));
        }
        // The owner reaches the book object whenever the copyright text is
        // long enough and the individual box is not ticked.
        const bool fieldsSet = c.ind != BookPropertiesFields::IndCopy::Ticked &&
                               (c.comboText.isNull() ? QString(c.storedKey) == QLatin1String("cc")
                                                     : c.comboText.size() > 4);
        EXPECT_EQ(book->BookCopyrightOwner, fieldsSet ? QStringLiteral("New Owner") : QStringLiteral("Ann Owner"));
    }
}

TEST(frmEdit, BookFileThatDoesNotReadIsNeverOverwritten)
{
    // The first case ends inside an unclosed element. The second is well-formed, but the book's
    // reading of it fails.
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?>\n<quillframe><bookAuthor>Ann</bookAuthor><page>",
        // Parses, but the book cannot take it.
        "<?xml version=\"1.0\"?>\n<quillframe><bookAuthor>Ann</bookAuthor><slideSeconds>soon</slideSeconds>"
        "<pages><page><title>One</title></page></pages></quillframe>",
    };
    for (const QByteArray &broken : cases) {
        SCOPED_TRACE(broken.constData());
        BookFixture f;
        QDir().mkpath(f.folder());
        // The bytes go straight to disk, so the file is exactly the broken text.
        writeFile(f.file(), broken);
        auto book = f.placedBook();
        int opened = 0;
        frmEdit dialog(f.app, *book, f.folder(), [&](frmEdit::Resolution) {
            ++opened;
            return true;
        });
        // Whatever opening the dialog reported is dropped, so the single message checked below
        // comes from OK.
        f.reporter.messages.clear();

        child<QLineEdit>(dialog, "txtAuthor")->setText(QStringLiteral("Someone"));
        child<QComboBox>(dialog, "cboCopyright")->setCurrentIndex(0);
        child<QPushButton>(dialog, "Command1")->click();

        // Byte-for-byte equality shows OK wrote nothing over the file.
        EXPECT_EQ(readFile(f.file()), broken);
        EXPECT_EQ(opened, 0) << "the editor does not open on a book that was not read";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(f.reporter.messages.size(), 1);
        EXPECT_TRUE(f.reporter.contains(f.file()));
        // Hidden files are listed too, so a hidden leftover beside the book file would also fail
        // the check.
        EXPECT_TRUE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("qframe.xml")})
            << "no temporary file is left";
    }
}

TEST(frmEdit, ShelfPictureOptionsAreReadWhateverTheLetterCaseOfTheirFileName)
{
    // The same file is written under three letter cases. Each run uses its own folder, so only one
    // of them exists at a time.
    for (const char *name : {"options.xml", "Options.xml", "OPTIONS.XML"}) {
        SCOPED_TRACE(name);
        BookFixture f;
        f.writeBook(QStringLiteral("cc"));
        writeFile(f.shelf() + QLatin1String(name),
                  "<?xml version=\"1.0\"?>\n<options><saveHighRes>True</saveHighRes>"
                  "<imgCompression>40</imgCompression></options>\n");
        // The display is preset to values opposite to the file's, so finding true and 40
        // afterwards proves the dialog read the file.
        f.app.VidDisplay.saveHighRes = false;
        f.app.VidDisplay.setCompression(2);
        auto book = f.placedBook();

        frmEdit dialog(f.app, *book, f.folder(), [](frmEdit::Resolution) { return true; });

        EXPECT_TRUE(f.app.VidDisplay.saveHighRes);
        EXPECT_EQ(f.app.VidDisplay.compression(), 40.0f);
        child<QPushButton>(dialog, "Command1")->click();
        // OK leaves the high-resolution setting as it was read.
        EXPECT_TRUE(f.app.VidDisplay.saveHighRes);
        EXPECT_TRUE(f.reporter.messages.isEmpty()) << f.reporter.texts().join('\n').toStdString();
    }
}

TEST(frmEdit, MissingBookFileIsNotCreated)
{
    BookFixture f;
    QDir().mkpath(f.folder());
    auto book = f.placedBook();
    BookProperties properties(f.app, *book, f.folder());
    BookPropertiesFields fields = properties.load();
    fields.copyrightText = kFree;
    // With no book file, `save` still succeeds and creates nothing. The key found from the text is
    // set only on the object.
    EXPECT_TRUE(properties.save(fields).ok());
    EXPECT_FALSE(QFileInfo::exists(f.file()));
    EXPECT_EQ(book->BookCopyright, QStringLiteral("cc"));
}

TEST(frmEdit, EnterInTheKeywordsBoxActsAsOk)
{
    BookFixture f;
    f.writeBook(QStringLiteral("cc"));
    auto book = f.placedBook();
    int opened = 0;
    frmEdit dialog(f.app, *book, f.folder(), [&](frmEdit::Resolution) {
        ++opened;
        return true;
    });
    // Return in the author box does not trigger OK; only the keywords box does.
    pressReturn(child<QLineEdit>(dialog, "txtAuthor"));
    EXPECT_EQ(opened, 0);
    pressReturn(child<QLineEdit>(dialog, "txtKeywords"));
    EXPECT_EQ(opened, 1);
}

TEST(frmEdit, RefusedResolutionKeepsTheDialogOpen)
{
    BookFixture f;
    f.writeBook(QStringLiteral("cc"));
    auto book = f.placedBook();
    // The opener refuses. `show()` is needed for `isVisible` to mean anything afterwards.
    frmEdit dialog(f.app, *book, f.folder(), [](frmEdit::Resolution) { return false; });
    dialog.show();
    child<QRadioButton>(dialog, "opt640")->setChecked(true);
    child<QPushButton>(dialog, "Command1")->click();
    EXPECT_TRUE(dialog.isVisible());
}

TEST(frmEdit, OkRunsOnceWhileTheEditorOpens)
{
    BookFixture f;
    f.writeBook(QStringLiteral("cc"));
    auto book = f.placedBook();
    int opened = 0;
    bool refuse = true;
    frmEdit *self = nullptr;
    // A second OK (a click or Enter) arrives while the opener loads the
    // editor; it must not open a second one.
    frmEdit dialog(f.app, *book, f.folder(), [&](frmEdit::Resolution) {
        ++opened;
        // `self` is set only after construction. That is enough, because the callback runs only on
        // a click made after that. Both the nested OK and the nested Return arrive while the
        // opener runs; the unchanged count below shows they are ignored.
        self->okClicked();
        pressReturn(child<QLineEdit>(*self, "txtKeywords"));
        return !refuse;
    });
    self = &dialog;
    dialog.show();
    auto *ok = child<QPushButton>(dialog, "Command1");
    // A refused opening leaves OK working; an accepted one ends it.
    ok->click();
    EXPECT_EQ(opened, 1);
    // A refused opening re-enables OK, so the next click calls the opener again.
    EXPECT_TRUE(ok->isEnabled());
    refuse = false;
    ok->click();
    EXPECT_EQ(opened, 2);
    // Once an opening has been accepted, a further OK does not reach the opener.
    dialog.okClicked();
    EXPECT_EQ(opened, 2);
}
