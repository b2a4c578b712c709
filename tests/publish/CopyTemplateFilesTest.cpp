/*
 * Tests CopyTemplateFiles, which fills a shelf folder with slide template files taken either from
 * the program's support folder or from a named template in the library. The fixture writes a
 * program tree holding a default template, shared _resources, one library template and a folder
 * beside the library, then creates an empty shelf. A test may write the shelf's options.xml
 * through setTemplateName before calling CopyTemplateFiles. It then compares the shelf's file list
 * and file bytes with what is expected. Together the tests cover where files come from, names that
 * resolve outside the library, and which shelf files are kept.
 */
#include "publish/CopyTemplateFiles.h"

#include "PublishTestSupport.h"

#include <QFileInfo>

namespace qfm {
namespace {

// Bytes that a text routine would change: a NUL, invalid UTF-8, a lone CR,
// CR LF, a UTF-8 byte-order mark in the middle.
const char kLogoBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\r\n\r\x00"
                          "\xc3\x28\xef\xbb\xbf../../../../";
// The length is given explicitly so the embedded NUL bytes are kept; subtracting one drops the
// terminator that the literal adds.
const QByteArray kLogo(kLogoBytes, sizeof kLogoBytes - 1);
// Non-ASCII UTF-8 and a CR LF ending, so a copy that re-encoded text or converted line ends would
// not compare equal.
const QByteArray kLinks = "<a href=\"../../../../index.htm\">C\xc3\xa9ramique</a>\r\n";

class CopyTemplateFilesTest : public test::PublishTest {
  protected:
    CopyTemplateFilesTest()
    {
        // The support folder: the default template and the shared resources.
        write(QStringLiteral("program/bookshelf_files/qfx_slide.xsl"), "default slide");
        write(QStringLiteral("program/bookshelf_files/qframe1.css"), "default css");
        write(QStringLiteral("program/bookshelf_files/CP_logo.gif"), kLogo);
        write(QStringLiteral("program/bookshelf_files/CP_links.htm"), kLinks);
        write(QStringLiteral("program/bookshelf_files/blank.htm"), "blank");
        // The test at 374 expects this file to be absent, so only the folder's top-level files are
        // copied, apart from _resources.
        write(QStringLiteral("program/bookshelf_files/sub/skipped.txt"),
              "not a file of the folder");
        // Newer than the "resources v1" that the test at 449 puts in the shelf, so a replaced
        // resource can be told apart from a kept one.
        write(QStringLiteral("program/bookshelf_files/_resources/look.css"), "resources v2");
        // One library template with its own resources folder.
        write(QStringLiteral("program/bookshelf_files_lib/quillframe default/qfx_slide.xsl"),
              "library slide");
        write(QStringLiteral("program/bookshelf_files_lib/quillframe default/description.txt"),
              "A plain template");
        // Absent from the shelf in the test at 389: from the library template only top-level files
        // arrive, and _resources still comes from the support folder.
        write(QStringLiteral("program/bookshelf_files_lib/quillframe default/_extra/x.png"), "x");
        // A folder beside the library that a crafted name could reach.
        write(QStringLiteral("program/secrets/qfx_slide.xsl"), "not a template");
        shelf = path(QStringLiteral("shelf"));
        QDir().mkpath(shelf);
    }

    // The name is spliced into the XML unescaped, so it must be valid element text; an empty name
    // gives an empty element. options.xml then counts among the shelf's files.
    void setTemplateName(const QByteArray &name)
    {
        write(QStringLiteral("shelf/options.xml"),
              "<?xml version=\"1.0\"?><options><templateName>" + name +
                  "</templateName></options>");
    }

    QString shelf;
};

// With no options.xml the support folder is used.
TEST_F(CopyTemplateFilesTest, ShelfWithoutTemplateNameGetsTheSupportFolder)
{
    const Status status = CopyTemplateFiles(app, shelf);
    ASSERT_TRUE(status) << status.message().toStdString();

    EXPECT_EQ(filesBelow(shelf),
              (QStringList{QStringLiteral("CP_links.htm"), QStringLiteral("CP_logo.gif"),
                           QStringLiteral("_resources/look.css"), QStringLiteral("blank.htm"),
                           QStringLiteral("qframe1.css"), QStringLiteral("qfx_slide.xsl")}));
    // Support files are copied as bytes, never through a text routine.
    EXPECT_EQ(read(QStringLiteral("shelf/CP_logo.gif")), kLogo);
    EXPECT_EQ(read(QStringLiteral("shelf/CP_links.htm")), kLinks);
    EXPECT_EQ(read(QStringLiteral("shelf/qfx_slide.xsl")), "default slide");
}

TEST_F(CopyTemplateFilesTest, NamedTemplateComesFromTheLibrary)
{
    // The library is matched ignoring letter case, as on the disks shelves
    // came from.
    for (const QByteArray &name :
         {QByteArray("quillframe default"), QByteArray("Quillframe Default")}) {
        // Cleared each round, because a shelf that already holds qfx_slide.xsl is left alone (test
        // at 438) and would hide the second copy.
        QDir(shelf).removeRecursively();
        setTemplateName(name);
        const Status status = CopyTemplateFiles(app, shelf);
        ASSERT_TRUE(status) << status.message().toStdString();
        EXPECT_EQ(
            filesBelow(shelf),
            (QStringList{QStringLiteral("_resources/look.css"), QStringLiteral("description.txt"),
                         QStringLiteral("options.xml"), QStringLiteral("qfx_slide.xsl")}))
            << name.toStdString();
        EXPECT_EQ(read(QStringLiteral("shelf/qfx_slide.xsl")), "library slide");
    }
}

TEST_F(CopyTemplateFilesTest, EmptyOrFalseTemplateNameMeansTheSupportFolder)
{
    // "False" is read the same as an empty name.
    for (const QByteArray &name : {QByteArray(), QByteArray("False")}) {
        QDir(shelf).removeRecursively();
        setTemplateName(name);
        ASSERT_TRUE(CopyTemplateFiles(app, shelf));
        EXPECT_EQ(read(QStringLiteral("shelf/qfx_slide.xsl")), "default slide")
            << name.toStdString();
    }
}

TEST_F(CopyTemplateFilesTest, TemplateNameOutsideTheLibraryCopiesNothing)
{
    // Covers a parent path, the parent and current folder, a path climbing out through the
    // template, an absolute path, a missing name, and a leading space that is not trimmed. Each
    // one fails and leaves only options.xml.
    const QByteArray names[] = {"../secrets",
                                "..",
                                ".",
                                "quillframe default/../../secrets",
                                "/etc",
                                "no such template",
                                " quillframe default"};
    for (const QByteArray &name : names) {
        QDir(shelf).removeRecursively();
        setTemplateName(name);
        const Status status = CopyTemplateFiles(app, shelf);
        EXPECT_FALSE(status) << name.toStdString();
        EXPECT_EQ(filesBelow(shelf), QStringList{QStringLiteral("options.xml")})
            << name.toStdString();
    }
}

TEST_F(CopyTemplateFilesTest, ShelfThatHasItsSlideTemplateIsLeftAlone)
{
    // The check for an existing slide template ignores letter case, and when it matches nothing
    // else is copied.
    for (const QString &slide :
         {QStringLiteral("qfx_slide.xsl"), QStringLiteral("QFX_Slide.xsl")}) {
        QDir(shelf).removeRecursively();
        write(QStringLiteral("shelf/") + slide, "the author's slide");
        ASSERT_TRUE(CopyTemplateFiles(app, shelf));
        EXPECT_EQ(filesBelow(shelf), QStringList{slide});
    }
}

TEST_F(CopyTemplateFilesTest, ShelfKeepsItsFilesWhileResourcesAreReplaced)
{
    write(QStringLiteral("shelf/qframe1.css"), "the author's css");
    // Differs from the support folder's blank.htm only in case, so no second copy is written
    // beside it.
    write(QStringLiteral("shelf/Blank.htm"), "the author's blank page");
    write(QStringLiteral("shelf/_resources/look.css"), "resources v1");
    // Kept, so replacing _resources overwrites the support folder's files there without clearing
    // the shelf's own.
    write(QStringLiteral("shelf/_resources/own.css"), "the author's resource");
    ASSERT_TRUE(CopyTemplateFiles(app, shelf));

    EXPECT_EQ(read(QStringLiteral("shelf/qframe1.css")), "the author's css");
    EXPECT_EQ(read(QStringLiteral("shelf/Blank.htm")), "the author's blank page");
    EXPECT_FALSE(QFileInfo::exists(shelf + QStringLiteral("/blank.htm")));
    EXPECT_EQ(read(QStringLiteral("shelf/qfx_slide.xsl")), "default slide");
    EXPECT_EQ(read(QStringLiteral("shelf/_resources/look.css")), "resources v2");
    EXPECT_EQ(read(QStringLiteral("shelf/_resources/own.css")), "the author's resource");
}

TEST_F(CopyTemplateFilesTest, MissingShelfFolderIsLeftMissing)
{
    // Reports success without creating the folder.
    const QString missing = path(QStringLiteral("gone"));
    EXPECT_TRUE(CopyTemplateFiles(app, missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(CopyTemplateFilesTest, MissingSupportFolderFails)
{
    // Without the support folder the call fails before anything reaches the shelf.
    QDir(path(QStringLiteral("program/bookshelf_files"))).removeRecursively();
    EXPECT_FALSE(CopyTemplateFiles(app, shelf));
    EXPECT_TRUE(filesBelow(shelf).isEmpty());
}

} // namespace
} // namespace qfm
