/*
 * Tests clsMemFile, which loads the file named by setInFile into FileText, replaces keys in that
 * text from a clsHash, and writes the text to the file named by setOutFile. Each failure is
 * reported through the reporter the object was built with. Every test writes its input into a
 * QTemporaryDir and checks FileText or the bytes written. The load cases show that in a non-empty
 * file each line, the first included, comes after a CR LF in FileText, whatever line break the
 * file used. The last test covers clsHash on its own as a table that keeps insertion order.
 */
#include "core/clsHash.h"
#include "core/clsMemFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qfm;

TEST(clsMemFile, LoadsLinesEachAfterCrLf)
{
    QTemporaryDir dir;
    qfm::test::RecordingReporter reporter;
    // Each case pairs the file's bytes with the expected FileText. CR LF, a lone LF and a lone CR
    // each end a line, and a final line break adds no empty line: "A\nB\n" becomes CR LF A CR LF
    // B. A file holding only CR LF gives one CR LF, and an empty file gives empty text.
    const std::pair<QByteArray, const char *> cases[] = {
        {"A\r\nB", "\r\nA\r\nB"},
        {"A\nB\n", "\r\nA\r\nB"},
        {"A\rB", "\r\nA\r\nB"},
        {"\r\n", "\r\n"},
        {"", ""},
    };
    // The same path is overwritten each round and a fresh clsMemFile loads it, so no text carries
    // over between cases; the one reporter collects across every round and must end empty.
    for (const auto &[bytes, text] : cases) {
        const QString path = dir.filePath(QStringLiteral("in.txt"));
        qfm::test::writeFile(path, bytes);
        clsMemFile file(reporter);
        file.setInFile(path);
        ASSERT_TRUE(file.LoadFile());
        EXPECT_EQ(file.FileText, QString::fromLatin1(text)) << bytes.toStdString();
    }
    EXPECT_TRUE(reporter.messages.isEmpty());
}

// A second LoadFile replaces the text rather than adding to it, and a failed LoadFile returns
// false while leaving the last loaded text in place.
TEST(clsMemFile, SecondLoadReplacesAndFailedLoadKeepsTheText)
{
    QTemporaryDir dir;
    qfm::test::RecordingReporter reporter;
    qfm::test::writeFile(dir.filePath(QStringLiteral("a")), "first");
    qfm::test::writeFile(dir.filePath(QStringLiteral("b")), "second");
    clsMemFile file(reporter);
    file.setInFile(dir.filePath(QStringLiteral("a")));
    file.LoadFile();
    file.setInFile(dir.filePath(QStringLiteral("b")));
    file.LoadFile();
    EXPECT_EQ(file.FileText, QStringLiteral("\r\nsecond"));

    file.setInFile(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(file.LoadFile());
    EXPECT_EQ(file.FileText, QStringLiteral("\r\nsecond"));
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("LoadFile: ")));

    // The messages are cleared so that the counts below cover only the empty path.
    reporter.messages.clear();
    // An empty path reports two messages, first "File access error 12" and then the "LoadFile: "
    // one, whereas a missing file reports only the second kind.
    file.setInFile(QString());
    EXPECT_FALSE(file.LoadFile());
    ASSERT_EQ(reporter.messages.size(), 2);
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("File access error 12"));
    EXPECT_TRUE(reporter.messages[1].text.startsWith(QStringLiteral("LoadFile: ")));
}

// The input's high bytes are read as single-byte ANSI characters, and DumpFile writes each one as
// a multi-byte UTF-8 sequence; the leading CR LF that loading added is written too.
TEST(clsMemFile, DumpWritesUtf8FromAnsiInput)
{
    QTemporaryDir dir;
    qfm::test::RecordingReporter reporter;
    qfm::test::writeFile(dir.filePath(QStringLiteral("ansi.txt")), "Caf\xe9 \x80\r\nna\xefve");
    clsMemFile file(reporter);
    file.setInFile(dir.filePath(QStringLiteral("ansi.txt")));
    ASSERT_TRUE(file.LoadFile());
    file.setOutFile(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(file.DumpFile());
    EXPECT_EQ(qfm::test::readFile(dir.filePath(QStringLiteral("out.txt"))),
              QByteArray("\r\nCaf\xc3\xa9 \xe2\x82\xac\r\nna\xc3\xafve"));

    // An output path under folders that do not exist makes DumpFile return false and report a
    // message starting "WriteFile: ".
    file.setOutFile(dir.filePath(QStringLiteral("no/such/folder/out.txt")));
    EXPECT_FALSE(file.DumpFile());
    ASSERT_FALSE(reporter.messages.isEmpty());
    EXPECT_TRUE(reporter.messages.last().text.startsWith(QStringLiteral("WriteFile: ")));
}

// Each key is matched with a '$' in front of it and every occurrence is replaced, so both "$name"
// become the value. Values are inserted literally: "$1" is not read as a capture reference, and
// the single backslash in a\b stays as it is.
TEST(clsMemFile, TranslateFileReplacesKeysLiterally)
{
    qfm::test::RecordingReporter reporter;
    clsMemFile file(reporter);
    file.FileText = QStringLiteral("Hello $name, see $name at $place.");
    clsHash values;
    values.Add(QStringLiteral("name"), QStringLiteral("$1 Ann"));
    values.Add(QStringLiteral("place"), QStringLiteral("a\\b"));
    file.TranslateFile(values);
    EXPECT_EQ(file.FileText, QStringLiteral("Hello $1 Ann, see $1 Ann at a\\b."));
}

// Keys compare case-sensitively, so "b" and "B" are two entries. Add refuses a key that already
// exists and keeps its first value, and Keys lists entries in insertion order.
TEST(clsHash, KeepsOrderAndRefusesDuplicates)
{
    clsHash table;
    EXPECT_TRUE(table.Add(QStringLiteral("b"), QStringLiteral("1")));
    EXPECT_TRUE(table.Add(QStringLiteral("a"), QStringLiteral("2")));
    EXPECT_TRUE(table.Add(QStringLiteral("B"), QStringLiteral("3")));
    EXPECT_FALSE(table.Add(QStringLiteral("a"), QStringLiteral("9")));
    EXPECT_EQ(table.Keys(), (QStringList{"b", "a", "B"}));
    EXPECT_EQ(table.value(QStringLiteral("a")), QStringLiteral("2"));

    EXPECT_EQ(table.value(QStringLiteral("zz"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_FALSE(table.contains(QStringLiteral("zz")));

    // set overwrites a value in place, keeping the key's position, and appends a key that is
    // missing. remove returns whether it removed anything, and the later keys close up the gap.
    table.set(QStringLiteral("b"), QStringLiteral("changed"));
    table.set(QStringLiteral("c"), QStringLiteral("new"));
    EXPECT_TRUE(table.remove(QStringLiteral("a")));
    EXPECT_FALSE(table.remove(QStringLiteral("a")));
    EXPECT_EQ(table.Keys(), (QStringList{"b", "B", "c"}));
    EXPECT_EQ(table.Values(), (QStringList{"changed", "3", "new"}));
    EXPECT_EQ(table.value(QStringLiteral("c")), QStringLiteral("new"));
}
