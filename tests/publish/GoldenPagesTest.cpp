// Golden test: a small book published with a small shelf template, compared
// byte for byte with the pages under expected/. Set QFM_REGENERATE_GOLDEN=1
// to rewrite expected/ from what the code writes now (and review the diff).
#include "publish/FeedbackForm.h"
#include "publish/ShelfOptions.h"
#include "publish/XSLTTransform.h"

#include "PublishTestSupport.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"

namespace qfm {
namespace {

// Root of the golden cases in the source tree, joined at compile time from the source-folder
// macro; each case is a subfolder holding input/ and expected/.
const QString kCases = QStringLiteral(QFM_SOURCE_DIR "/tests/publish");

// Built on PublishTest, so every run gets a fresh temporary folder behind path() and an AppState
// whose messages go to the recording reporter.
class GoldenPagesTest : public test::PublishTest {
  protected:
    /// Publishes `<case>/input/book` with the templates of `<case>/input/shelf`
    /// and compares (or regenerates) `<case>/expected`.
    void check(const QString &name)
    {
        const QString input = kCases + QLatin1Char('/') + name + QStringLiteral("/input");
        const QString expected = kCases + QLatin1Char('/') + name + QStringLiteral("/expected");
        // The checked-in input is copied into the temporary folder and published there, so the
        // transform never writes beside the files under expected/; a failed copy stops the test
        // before any path below points at nothing.
        ASSERT_TRUE(FileSys::copyFolder(input, path(QStringLiteral("case")), true));
        const QString shelf = path(QStringLiteral("case/shelf"));
        const QString book = path(QStringLiteral("case/book"));

        QString form;
        ASSERT_TRUE(CharsetConverter::readTextFile(shelf + QStringLiteral("/feedback.htm"), form));
        // The shelf name comes from the copied shelf's options; the other three values are fixed,
        // and the title holds angle brackets so the expected pages pin down how the form writes
        // them.
        const FeedbackFormValues values{
            GetShelfOption(shelf, QStringLiteral("bookshelfName")).toText(),
            QStringLiteral("Crafts"), QStringLiteral("Pottery"),
            QStringLiteral("Ceramic <Glazes>")};
        // The XML and output folders are the same, so the pages land beside qframe.xml in the
        // copied book.
        const XSLTTransformArgs args{
            .xmlFileName = QStringLiteral("qframe.xml"),
            .templateFolder = shelf,
            .templatePrefix = QStringLiteral("qfx_"),
            .xmlFolder = book,
            .outputFolder = book,
            .webMode = QString(),
            .creditLine = QStringLiteral("<div class='cp'>Created with <a class='cpa' "
                                         "href='https://example.org/' target='_top'>Quillframe "
                                         "Maker</a></div>"),
            .pagePerFileElement = true,
            .feedback = FeedbackFormText(form, values)};
        const Status status = XSLTTransform(app, args);
        // The status message is streamed into the failure output, so a failed transform says why.
        ASSERT_TRUE(status) << status.message().toStdString();

        // qframe.xml was copied in as input, not written by the transform, so it is left out of
        // the comparison; filesBelow sorts, so both lists compare independent of directory order.
        QStringList produced = filesBelow(book);
        produced.removeAll(QStringLiteral("qframe.xml"));
        // Regeneration removes expected/ first so that pages the code no longer writes disappear,
        // then skips, so a regenerating run neither passes nor fails.
        if (qEnvironmentVariableIsSet("QFM_REGENERATE_GOLDEN")) {
            QDir(expected).removeRecursively();
            for (const QString &file : produced)
                test::writeFile(expected + QLatin1Char('/') + file,
                                test::readFile(book + QLatin1Char('/') + file));
            GTEST_SKIP() << "regenerated " << expected.toStdString();
        }
        // Names are compared first with ASSERT: a missing or extra page stops the test, and
        // otherwise each differing page is reported by its own name.
        ASSERT_EQ(produced, filesBelow(expected));
        for (const QString &file : produced)
            EXPECT_EQ(test::readFile(book + QLatin1Char('/') + file),
                      test::readFile(expected + QLatin1Char('/') + file))
                << file.toStdString();
    }
};

TEST_F(GoldenPagesTest, BookPages)
{
    check(QStringLiteral("book-pages"));
}

} // namespace
} // namespace qfm
