/*
 * Tests for CharsetConverter. They check how decode picks an encoding: a byte order mark comes
 * first, then strict UTF-8, and otherwise the whole input is read as Windows-1252. They also check
 * the Windows-1252 table for each byte value, BOM-free UTF-8 output and line splitting. A fixture
 * gives each file test a fresh temporary directory, so the read, write and convert helpers run
 * against real files and report missing ones through qfm::Status.
 */
#include "platform/text/CharsetConverter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

using qfm::CharsetConverter;

namespace {

// Builds expected strings from UTF-8 literals, so the non-ASCII text in this source compares as
// intended.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

/// Bytes written as hex pairs; spaces are for reading only.
QByteArray hex(const char *pairs)
{
    return QByteArray::fromHex(pairs);
}

} // namespace

TEST(CharsetConverter, DecodeChoosesTheEncodingFromTheBytes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    // One invalid sequence anywhere in the input sends the whole of it to Windows-1252. That
    // covers an overlong form, an encoded surrogate, a value above U+10FFFF and a sequence cut off
    // at the end. A UTF-16 input cut off mid code unit instead keeps its text and ends in U+FFFD.
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"ascii", "plain text\r\n", "plain text\r\n"},
        {"utf8", hex("47 72 c3 bc c3 9f 65 20 e2 82 ac"), u("Grüße €")},
        {"utf8 four bytes", hex("f0 9f 98 80"), u("😀")},
        {"utf8 bom stripped", hex("ef bb bf 63 61 66 c3 a9"), u("café")},
        {"utf8 bom only", hex("ef bb bf"), QString()},
        {"utf16le bom", hex("ff fe 41 00 ac 20"), u("A€")},
        {"utf16le surrogate pair", hex("ff fe 3d d8 00 de"), u("😀")},
        {"utf16be bom", hex("fe ff 00 41 20 ac"), u("A€")},
        {"utf16le cut off", hex("ff fe 41 00 42"), u("A\uFFFD")},
        // Not UTF-8: the whole text is Windows-1252.
        {"1252 euro", hex("80 20 35"), u("€ 5")},
        {"1252 latin", hex("63 61 66 e9"), u("café")},
        {"1252 quotes", hex("93 71 94"), u("“q”")},
        {"1252 wins over partly valid utf8", hex("c3 a9 80"), u("Ã©€")},
        {"overlong utf8 is not utf8", hex("c0 af"), u("À¯")},
        {"encoded surrogate is not utf8", hex("ed a0 80"), u("í\u00A0€")},
        {"beyond U+10FFFF is not utf8", hex("f4 90 80 80"), u("ô\u0090€€")},
        {"truncated utf8 is not utf8", hex("61 62 c3"), u("abÃ")},
    };
    for (const Case &c : cases) {
        // The loop runs all cases in one test, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharsetConverter::decode(c.bytes), c.expected);
    }
}

TEST(CharsetConverter, Windows1252CoversEveryByte)
{
    // Bytes 0 to 255 are appended in order, so index b of the decoded text must hold the character
    // for byte b.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = CharsetConverter::decodeWindows1252(all);
    // Stops the test before the loops below could index past a shorter result.
    ASSERT_EQ(text.size(), 256);

    for (int b = 0; b < 256; ++b) {
        // Outside 0x80 to 0x9F every byte maps to the code point of the same value; that block is
        // checked entry by entry below.
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(text[b].unicode(), b) << "byte " << b;
        }
    }
    const std::pair<int, char16_t> high[] = {
        {0x80, 0x20AC},
        {0x82, 0x201A},
        {0x85, 0x2026},
        {0x8A, 0x0160},
        {0x8C, 0x0152},
        {0x8E, 0x017D},
        {0x91, 0x2018},
        {0x96, 0x2013},
        {0x97, 0x2014},
        {0x99, 0x2122},
        {0x9C, 0x0153},
        {0x9F, 0x0178},
        // Undefined in the code page: the C1 control of the same value.
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    for (const auto &[byte, expected] : high)
        EXPECT_EQ(text[byte].unicode(), expected) << "byte " << byte;
}

TEST(CharsetConverter, ToUtf8WritesNoByteOrderMark)
{
    // An empty string gives an empty array, with no BOM written.
    EXPECT_EQ(CharsetConverter::toUtf8(u("é€")), hex("c3 a9 e2 82 ac"));
    EXPECT_EQ(CharsetConverter::toUtf8(QString()), QByteArray());
}

TEST(CharsetConverter, SplitLinesAcceptsEveryLineBreak)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // CRLF, LF and CR each end a line, and a trailing break adds no empty line. A "\n\r" pair
    // counts as two breaks, giving the empty line in "a\n\rb". Whitespace inside a line is kept.
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\r\nb\r", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {" x \t\n", {" x \t"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CharsetConverter::splitLines(c.text), c.lines);
    }
}

// Each test gets its own temporary directory, which QTemporaryDir removes when the fixture is
// destroyed.
class CharsetConverterFiles : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(CharsetConverterFiles, WriteUtf8ReplacesTheFile)
{
    const QString file = path("out.txt");
    // The old content is longer than the new, so the exact byte check proves the file is truncated
    // and not overwritten in place.
    qfm::test::writeFile(file, "old content that is longer");
    ASSERT_TRUE(CharsetConverter::writeUtf8File(file, u("née\r\n")));
    EXPECT_EQ(qfm::test::readFile(file), hex("6e c3 a9 65 0d 0a"));
}

TEST_F(CharsetConverterFiles, ReadTextFileDecodesAndReportsMissingFiles)
{
    const QString file = path("legacy.txt");
    qfm::test::writeFile(file, hex("80 20 61 6e 64 20 e9"));
    QString text;
    ASSERT_TRUE(CharsetConverter::readTextFile(file, text));
    EXPECT_EQ(text, u("€ and é"));

    const QString missing = path("missing.txt");
    const qfm::Status status = CharsetConverter::readTextFile(missing, text);
    // The Status is false on failure, and its message names the missing path.
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(missing)) << status.message().toStdString();
    // The failed read clears text, even though it still held the decoded result of the first read.
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(CharsetConverterFiles, ConvertFileRewritesEveryEncodingAsUtf8)
{
    struct Case {
        const char *name;
        QByteArray before;
    };
    // This is both the expected output and the last input, so a file already in UTF-8 must come
    // back byte for byte, CRLF included.
    const QByteArray utf8 = hex("e2 82 ac 20 63 61 66 c3 a9 0d 0a"); // "€ café\r\n"
    const Case cases[] = {
        {"windows-1252", hex("80 20 63 61 66 e9 0d 0a")},
        {"utf8 with bom", hex("ef bb bf") + utf8},
        {"utf16le", hex("ff fe ac 20 20 00 63 00 61 00 66 00 e9 00 0d 00 0a 00")},
        {"utf8 already", utf8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, named after the case.
        const QString file = path(QString::fromUtf8(c.name) + ".txt");
        qfm::test::writeFile(file, c.before);
        ASSERT_TRUE(CharsetConverter::convertFileToUtf8(file));
        EXPECT_EQ(qfm::test::readFile(file), utf8);
    }

    const QString missing = path("missing.txt");
    const qfm::Status status = CharsetConverter::convertFileToUtf8(missing);
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(missing)) << status.message().toStdString();
    // Converting a missing file reports failure and does not create the file.
    EXPECT_FALSE(QFileInfo::exists(missing));
}
