/*
 * Tests the free helper functions: two-digit padding, turning captions into titles, stripping
 * tags, cleaning page text, setting XML element text, folder and file paths, detecting UTF-16
 * files and opening files through the shell. Most tests run a table of inputs through a function
 * and compare each result with its expected value. Tests that touch the disk work inside a
 * QTemporaryDir, which is removed when the test ends.
 */
#include "core/Procedures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qfm;

TEST(Procedures, PadTwoDigits)
{
    // Values below 10 get a leading zero. 100 shows that padding only raises short values to two
    // digits and never cuts longer ones.
    const std::pair<int, const char *> cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"}, {100, "100"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(PadTwoDigits(value), QLatin1String(text)) << value;
}

TEST(Procedures, CaptionAsTitleShowsTheKeyLetterPlain)
{
    // A single ampersand before a letter is dropped and "&&" becomes a literal "&". So "&&&Both"
    // gives "&" followed by the key letter B without its marker, and a trailing ampersand is
    // dropped.
    const std::pair<const char *, const char *> cases[] = {
        {"&Bookshelf", "Bookshelf"}, {"E&xit", "Exit"},         {"Tom && Jerry", "Tom & Jerry"},
        {"&&&Both", "&Both"},        {"Trailing&", "Trailing"}, {"Plain title", "Plain title"},
    };
    for (const auto &[caption, title] : cases)
        EXPECT_EQ(CaptionAsTitle(QString::fromUtf8(caption)), QString::fromUtf8(title)) << caption;
}

TEST(Procedures, StripTagsAndCleanPageText)
{
    // Each tag becomes one space, and CR and LF are removed outright. A lone '>' is kept. An
    // unclosed tag becomes a space and swallows the rest of the text. A '<' inside a tag yields an
    // extra space, so "<<x>y" gives two spaces before "y".
    const std::pair<const char *, const char *> strip[] = {
        {"a<b>c</b>d", "a c d"},
        {"line\r\nbreak\n", "linebreak"},
        {"1 > 0", "1 > 0"},
        {"keep <unfinished tag and rest", "keep  "},
        {"<<x>y", "  y"},
        {"", ""},
    };
    for (const auto &[in, out] : strip)
        EXPECT_EQ(StripTags(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Traced for the second case: "[Empty]" is removed, each tag becomes a space and CRLF counts
    // as one break giving one space. " "+"One"+" "+" "+" "+"Two "+" " gives " One   Two  ".
    // Entities such as "&amp;" are left as they are.
    const std::pair<const char *, const char *> clean[] = {
        {"[Empty]", ""},
        {"<p>One</p>\r\n<p>Two [Empty]</p>", " One   Two  "},
        {"caf\u00e9 &amp; more", "caf\u00e9 &amp; more"},
        // Every kind of line break parts the words around it.
        {"alpha\nbeta", "alpha beta"},
        {"alpha\rbeta", "alpha beta"},
        {"alpha\r\nbeta", "alpha beta"},
        {"a\n\nb\r\rc", "a  b  c"},
    };
    for (const auto &[in, out] : clean) {
        QString text = QString::fromUtf8(in);
        EXPECT_EQ(CleanPageText(text), QString::fromUtf8(out)) << in;
        // CleanPageText also rewrites its argument in place, so the variable must equal the
        // returned text.
        EXPECT_EQ(text, QString::fromUtf8(out));
    }
}

TEST(Procedures, LongTextsHaveNoLengthLimit)
{
    const QString page = QStringLiteral("<p>word</p>").repeated(10000);
    const QString plain = StripTags(page);
    // Each "<p>word</p>" becomes " word ", six characters, so the result is 60000 characters long.
    EXPECT_EQ(plain.size(), 10000 * QStringLiteral("  word").size());
}

TEST(Procedures, SetXmlNodeTextChangesOrPrependsTheElement)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<book><info><a>1</a><b>2</b></info></book>"));
    SetXmlNodeText(doc, QStringLiteral("/book/info"), QStringLiteral("b"), QStringLiteral("changed"));
    SetXmlNodeText(doc, QStringLiteral("/book/info"), QStringLiteral("c"), QStringLiteral("new"));
    // The parent path "/book/none" does not exist, so this call must add nothing anywhere.
    SetXmlNodeText(doc, QStringLiteral("/book/none"), QStringLiteral("d"), QStringLiteral("ignored"));
    const QList<XmlElement> children = doc.selectElement(QStringLiteral("/book/info")).childElements();
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[0].name(), QStringLiteral("c"));
    EXPECT_EQ(children[0].text(), QStringLiteral("new"));
    // The changed b keeps its place, and the new c goes first. That gives c, a, b.
    EXPECT_EQ(children[2].name(), QStringLiteral("b"));
    EXPECT_EQ(children[2].text(), QStringLiteral("changed"));
    EXPECT_TRUE(doc.selectElement(QStringLiteral("//d")).isNull());
}

TEST(Procedures, PathHelpers)
{
    QTemporaryDir dir;
    // The parent folder keeps its trailing slash. A name with no slash gives an empty string.
    EXPECT_EQ(GetParentFolder(QStringLiteral("/a/b.txt")), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentFolder(QStringLiteral("b.txt")), QString());
    // An existing folder comes back with a slash appended; a path that does not exist gives an
    // empty string.
    EXPECT_EQ(GetShortFolderPath(dir.path()), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(GetShortFolderPath(dir.filePath(QStringLiteral("none"))), QString());
    EXPECT_EQ(GetShortFilePath(dir.filePath(QStringLiteral("none"))), QString());

    QString folder = QStringLiteral("  ") + dir.filePath(QStringLiteral("made")) + QStringLiteral(" ");
    // EnsureFolder trims the spaces around the path, writes the trimmed path back into its
    // argument and creates the folder.
    EXPECT_TRUE(EnsureFolder(folder));
    EXPECT_EQ(folder, dir.filePath(QStringLiteral("made")));
    EXPECT_TRUE(EnsureFolder(folder));  // already there
    QString deep = dir.filePath(QStringLiteral("x/y/z"));
    // Only one level is made, so a path whose parents x and y do not exist fails.
    EXPECT_FALSE(EnsureFolder(deep));
    qfm::test::writeFile(dir.filePath(QStringLiteral("file")), "x");
    QString file = dir.filePath(QStringLiteral("file"));
    // A path naming an existing file does not count as a folder.
    EXPECT_FALSE(EnsureFolder(file));
}

TEST(Procedures, IsUnicodeFile)
{
    QTemporaryDir dir;
    // Only the UTF-16 little-endian byte order mark counts. A UTF-8 mark, plain bytes, an empty
    // file and a missing file all give false.
    const std::pair<QByteArray, bool> cases[] = {
        {QByteArray("\xff\xfe" "a\0", 4), true},
        {QByteArray("\xef\xbb\xbf" "abc"), false},
        {QByteArray("plain"), false},
        {QByteArray(), false},
    };
    int n = 0;
    for (const auto &[bytes, unicode] : cases) {
        const QString path = dir.filePath(QString::number(n++));
        qfm::test::writeFile(path, bytes);
        // n has already been incremented, so the message shows the case's index plus one.
        EXPECT_EQ(IsUnicodeFile(path), unicode) << n;
    }
    EXPECT_FALSE(IsUnicodeFile(dir.filePath(QStringLiteral("none"))));
}

TEST(Procedures, ShellOpenFileTellsOnlyWhenNothingOpens)
{
    qfm::test::RecordingReporter reporter;
    // A question would take this answer; there is nothing to choose.
    reporter.answers = {true};
    // When the opener succeeds, no message is shown.
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("/tmp/a.xsl"), QStringLiteral("choose?"), reporter,
                              [](const QString &) { return true; }));
    EXPECT_TRUE(reporter.messages.isEmpty());
    // When the opener fails, the question text is reported once as a plain message. The preset
    // answer is never taken, so it is still there afterwards.
    EXPECT_FALSE(ShellOpenFile(QStringLiteral("/tmp/a.xsl"), QStringLiteral("choose?"), reporter,
                               [](const QString &) { return false; }));
    EXPECT_EQ(reporter.texts(), QStringList{QStringLiteral("choose?")});
    EXPECT_EQ(reporter.answers.size(), 1) << "asked a question whose answer does nothing";
}
