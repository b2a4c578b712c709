#include "platform/fs/Leftovers.h"

#include "FileSysTestFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <QFile>

#include <unistd.h>

namespace fs = qfm::FileSys;
using qfm::test::FileSysTest;
using qfm::test::writeFile;

// What a process of the program left when it ended goes, and nothing else:
// a file goes only when its name is exactly one the writers make and the
// process it names has ended (a number no process can have names none
// that runs). This process's files and those of another running one (an
// author's file that happens to look alike) stay, and so does every name
// that is only alike.
TEST_F(FileSysTest, OnlyWhatEndedProcessesOfTheProgramLeftIsALeftover)
{
    const QString ended = QString::number(qfm::test::endedProcessId());
    const QString self = QString::number(::getpid());
    // The test's runner, running throughout.
    const QString running = QString::number(::getppid());
    const auto named = [](const char *pattern, const QString &pid) {
        return QString::fromLatin1(pattern).arg(pid);
    };
    const std::pair<QString, bool> cases[] = {
        // The writers' temporary and parked files of the ended process.
        {named(".qfm-%1-page.htm.Ab12Cd", ended), true},
        {named(".qfm-%1-qframe.xml.zzzzzz", ended), true},
        {named(".qfm-%1-notes.backup", ended), true},
        {named(".qfm-removed-%1-1-pic02.png", ended), true},
        {named(".qfm-removed-%1-12-a page.htm", ended), true},
        // Of a number no process can have: no writer's that runs.
        {QStringLiteral(".qfm-9999999999-page.htm.Ab12Cd"), true},
        {QStringLiteral(".qfm-removed-4294967296-1-pic02.png"), true},
        // Of processes that run: in use, or an author's.
        {named(".qfm-%1-page.htm.Ab12Cd", self), false},
        {named(".qfm-removed-%1-1-pic02.png", self), false},
        {named(".qfm-%1-notes.backup", running), false},
        {named(".qfm-removed-%1-1-notes.txt", running), false},
        // Alike, but none of the writers' names.
        {named(".qfm-%1-notes.bak", ended), false},
        {named(".qfm-%1-notes.backup1", ended), false},
        {named(".qfm-%1-page.htm.Ab-2Cd", ended), false},
        {named(".qfm-%1-.Ab12Cd", ended), false},
        {named(".qfm-0%1-page.htm.Ab12Cd", ended), false},
        {named(".QFM-%1-page.htm.Ab12Cd", ended), false},
        {named("qfm-%1-page.htm.Ab12Cd", ended), false},
        {named(".qfm-removed-%1-0-pic02.png", ended), false},
        {named(".qfm-removed-%1-pic02.png", ended), false},
        {named(".qfm-removed-%1-1-", ended), false},
        {QStringLiteral(".qfm-notes.txt"), false},
    };
    makeFolder("shelf");
    QStringList gone;
    QStringList stay;
    for (const auto &[name, leftover] : cases) {
        writeFile(path("shelf/" + name), "x");
        (leftover ? gone : stay).append(name);
    }
    // A dangling link of such a name is left over too; a folder never is.
    const QString link = named(".qfm-%1-gone.htm.Ab12Cd", ended);
    makeLink(path("nowhere"), "shelf/" + link);
    gone.append(link);
    const QString folder = named(".qfm-%1-x.htm.AbCdEf", ended);
    makeFolder("shelf/" + folder);
    stay.append(folder);

    QStringList listed = fs::leftoverNames(path("shelf"));
    listed.sort();
    gone.sort();
    EXPECT_EQ(listed, gone);

    fs::removeLeftovers(path("shelf"));
    QStringList left = entries("shelf");
    left.sort();
    stay.sort();
    EXPECT_EQ(left, stay);

    // Every name of the writers is kept out of copies, whatever its number.
    for (const QString &name : std::as_const(gone))
        EXPECT_TRUE(fs::isWriterName(name)) << name.toStdString();

    // The rule for a process number read from a file, of any size, which a
    // lock that names it follows as well.
    EXPECT_TRUE(fs::processEnded(ended.toLongLong()));
    EXPECT_FALSE(fs::processEnded(::getpid()));
    EXPECT_TRUE(fs::processEnded(qint64(std::numeric_limits<pid_t>::max()) + 1));
    EXPECT_TRUE(fs::processEnded(4294967295));
    EXPECT_TRUE(fs::processEnded(0));
    EXPECT_TRUE(fs::processEnded(-1));
}
