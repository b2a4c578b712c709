/*
 * Tests CopySupportFiles and ReplaceInTextBytes. The fixture fills a shelf folder with support
 * files whose names start with the prefix in three spellings of case, stored as binary,
 * Windows-1252, UTF-8 with BOM and UTF-16LE with BOM, plus two decoys and a stale copy in the book
 * folder. Each test then copies the shelf's files into the book and checks the names, which files
 * are chosen and their bytes. For a book that is not final, a copy whose bytes already match is
 * left untouched. For a final book, each relative path gets one more level, in text files only,
 * and each file keeps its encoding.
 */
#include "publish/SupportFiles.h"

#include "PublishTestSupport.h"

#include <QFile>
#include <QStringEncoder>

#include <sys/stat.h>

namespace qfm {
namespace {

const char kGifBytes[] = "GIF89a\x00\xff\r\n../../../../\xc3\x28";
// The explicit size keeps the embedded zero byte and all the bytes after it, and the minus one
// drops only the terminating NUL of the literal; built from the pointer alone, the array would
// stop at the first zero byte.
const QByteArray kGif(kGifBytes, sizeof kGifBytes - 1);
// Windows-1252 text: the e acute is one byte that is not valid UTF-8.
const QByteArray kLatinCss = "/* caf\xe9 */ a { background: url(../../../../x.png); }\r\n";
// A UTF-8 file that begins with its BOM, so the copy must keep those three leading bytes as well
// as the four-level relative path.
const QByteArray kUtf8Htm =
    "\xef\xbb\xbf<a href=\"../../../../index.htm\">C\xc3\xa9ramique</a>\r\n";

// Each call makes a fresh encoder, so every result begins with the UTF-16LE byte-order mark; the
// fixture's file and the expected bytes therefore match byte for byte.
QByteArray utf16le(const QString &text)
{
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encode(text);
}

class SupportFilesTest : public test::PublishTest {
  protected:
    // The prefix is matched without regard to case, so all three spellings count as support files.
    // "qfx_slide.xsl" lacks the prefix, "CP_" has nothing after it, and "book/logo.gif" is an
    // older copy that the copy must replace.
    SupportFilesTest()
    {
        write(QStringLiteral("shelf/CP_logo.gif"), kGif);
        write(QStringLiteral("shelf/cp_look.css"), kLatinCss);
        write(QStringLiteral("shelf/Cp_links.htm"), kUtf8Htm);
        write(QStringLiteral("shelf/CP_wide.txt"),
              utf16le(QStringLiteral("see ../../../../a \u00e9")));
        write(QStringLiteral("shelf/qfx_slide.xsl"), "not a support file");
        write(QStringLiteral("shelf/CP_"), "no name after the prefix");
        write(QStringLiteral("book/logo.gif"), "an older copy");
    }
};

// With final set to false, each support file lands under its name without the prefix. Neither
// decoy appears, and every copy equals its source byte for byte, including the non-UTF-8 CSS and
// the UTF-16 text.
TEST_F(SupportFilesTest, CopiesAreByteIdenticalForABookThatIsNotFinal)
{
    ASSERT_TRUE(
        CopySupportFiles(path(QStringLiteral("shelf")), path(QStringLiteral("book")), false));
    EXPECT_EQ(filesBelow(path(QStringLiteral("book"))),
              (QStringList{QStringLiteral("links.htm"), QStringLiteral("logo.gif"),
                           QStringLiteral("look.css"), QStringLiteral("wide.txt")}));
    EXPECT_EQ(read(QStringLiteral("book/logo.gif")), kGif);
    EXPECT_EQ(read(QStringLiteral("book/look.css")), kLatinCss);
    EXPECT_EQ(read(QStringLiteral("book/links.htm")), kUtf8Htm);
    EXPECT_EQ(read(QStringLiteral("book/wide.txt")),
              utf16le(QStringLiteral("see ../../../../a \u00e9")));
}

TEST_F(SupportFilesTest, ACopyThatHoldsTheShelfsBytesIsLeftAsItIs)
{
    // look.css already holds the shelf's bytes, while links.htm differs by a trailing edit; only
    // the second should be rewritten.
    write(QStringLiteral("book/look.css"), kLatinCss);
    write(QStringLiteral("book/links.htm"), kUtf8Htm + "changed by hand");
    // Reads the file's inode number. A failed stat is reported, and the zero-filled struct then
    // yields 0.
    const auto inode = [this](const char *name) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path(QLatin1String(name))).constData(), &info), 0);
        return info.st_ino;
    };
    const auto same = inode("book/look.css");
    const auto changed = inode("book/links.htm");
    ASSERT_TRUE(
        CopySupportFiles(path(QStringLiteral("shelf")), path(QStringLiteral("book")), false));
    // An unchanged inode shows the matching copy was neither rewritten nor replaced. The differing
    // one gets a new inode along with the shelf's bytes.
    EXPECT_EQ(inode("book/look.css"), same);
    EXPECT_NE(inode("book/links.htm"), changed);
    EXPECT_EQ(read(QStringLiteral("book/links.htm")), kUtf8Htm);
    EXPECT_EQ(read(QStringLiteral("book/logo.gif")), kGif);
}

// With final set to true, every "../../../../" in a text file becomes five levels, in
// Windows-1252, in UTF-8 with BOM and in UTF-16LE alike. The GIF holds the same four-level run and
// still stays byte for byte.
TEST_F(SupportFilesTest, FinalBookGetsDeeperPathsInTextFilesOnly)
{
    ASSERT_TRUE(
        CopySupportFiles(path(QStringLiteral("shelf")), path(QStringLiteral("book")), true));
    EXPECT_EQ(read(QStringLiteral("book/logo.gif")), kGif);
    QByteArray css = kLatinCss;
    EXPECT_EQ(read(QStringLiteral("book/look.css")),
              css.replace("../../../../", "../../../../../"));
    QByteArray htm = kUtf8Htm;
    EXPECT_EQ(read(QStringLiteral("book/links.htm")),
              htm.replace("../../../../", "../../../../../"));
    EXPECT_EQ(read(QStringLiteral("book/wide.txt")),
              utf16le(QStringLiteral("see ../../../../../a \u00e9")));
}

TEST(ReplaceInTextBytes, KeepsBigEndianUtf16)
{
    // This encoder and the one below each write a byte-order mark; one encoder reused would write
    // its BOM only on the first call.
    QStringEncoder encode(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const QByteArray before = encode(QStringLiteral("x/y"));
    QStringEncoder encodeAfter(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    // The result must stay UTF-16BE with its BOM. Replacing "/" with "//" in "x/y" gives "x//y".
    EXPECT_EQ(ReplaceInTextBytes(before, QStringLiteral("/"), QStringLiteral("//")),
              encodeAfter(QStringLiteral("x//y")));
}

} // namespace
} // namespace qfm
