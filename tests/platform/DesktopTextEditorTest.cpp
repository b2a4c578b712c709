// The desktop's text editor, found and started as a desktop of temporary
// folders says: the desktop entry's command line gets the file's exact path
// however it is quoted, and a terminal editor or none at all is refused.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>

using qfm::test::filesBelow;
using qfm::test::readFile;
using qfm::test::waitUntil;
using qfm::test::writeFile;

namespace {

class DesktopTextEditorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The editor writes down its arguments, one a line, and its record
        // appears whole.
        writeFile(m_editor, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_record.toUtf8() +
                                ".part' && mv '" + m_record.toUtf8() + ".part' '" +
                                m_record.toUtf8() + "'\n");
        QFile(m_editor).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A folder named as a command, for a command line that hands its
        // file to a shell.
        writeFile(m_file, "<html><body>index</body></html>");
        // The editor's working folder, where such a command would leave its
        // trace.
        ASSERT_TRUE(QDir().mkpath(path("work")));
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }

    /// A desktop entry for plain text with the command line `exec`.
    static QByteArray entry(const QByteArray &exec)
    {
        return "[Desktop Entry]\nType=Application\nName=Editor\nMimeType=text/plain;\nExec=" +
               exec + "\n";
    }

    /// Files that a command named in the file's path made.
    QStringList ranCommands() const
    {
        QStringList made;
        for (const QString &file : filesBelow(m_root.path()).keys()) {
            if (file.endsWith(QLatin1String("PWNED")))
                made << file;
        }
        return made;
    }

    /// Makes `text` (a desktop entry) the desktop's one program and its
    /// default for plain text; none when empty.
    void setEditor(const QByteArray &text)
    {
        QFile::remove(path("data/applications/editor.desktop"));
        QFile::remove(path("config/mimeapps.list"));
        if (text.isEmpty())
            return;
        writeFile(path("data/applications/editor.desktop"), text);
        writeFile(path("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=editor.desktop\n");
    }

    /// Opens the file in the editor of the temporary desktop, in a process
    /// of its own started with the soft descriptor limit `softLimit` (its
    /// own when 0), which it raises as the program does; false with `why`
    /// when it refused.
    bool open(QString &why, rlim_t softLimit = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", path("data"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_DIRS", path("no system data"));
        environment.insert("XDG_CONFIG_DIRS", path("no system configuration"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(path("work"));
        if (softLimit > 0)
            child.setChildProcessModifier([softLimit] {
                rlimit limit{};
                if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
                    limit.rlim_cur = softLimit;
                    ::setrlimit(RLIMIT_NOFILE, &limit);
                }
            });
        child.start(QStringLiteral(QFM_TEXT_EDITOR_CHILD), {m_file});
        EXPECT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        why = QString::fromUtf8(child.readAllStandardOutput());
        return child.exitCode() == 0;
    }

    QTemporaryDir m_root;
    const QString m_editor = path("bin/editor");
    const QString m_record = path("arguments.txt");
    const QString m_file = path("$(touch PWNED)/index.htm");
};

TEST_F(DesktopTextEditorTest, TheEditorGetsTheExactPathAndNoShellRunsWhatItNames)
{
    struct Case {
        const char *exec;
        QByteArray arguments; // as recorded, one a line
    };
    const QByteArray file = m_file.toUtf8();
    const Case cases[] = {
        {"\"EDITOR\" --new-window %F", "--new-window\n" + file + "\n"},
        // The file handed to a shell inside a quoted word, and as the
        // shell's own argument.
        {"sh -c \"EDITOR %f\"", file + "\n"},
        {"sh -c \"EDITOR \\\\\"\\\\$1\\\\\"\" sh %f", file + "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exec);
        QFile::remove(m_record);
        setEditor(entry(QByteArray(c.exec).replace("EDITOR", m_editor.toUtf8())));
        QString why;
        ASSERT_TRUE(open(why)) << why.toStdString();
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_record); }))
            << "the editor did not start";
        EXPECT_EQ(readFile(m_record), c.arguments);
        EXPECT_EQ(ranCommands(), QStringList());
    }
}

TEST_F(DesktopTextEditorTest, ATerminalEditorOrNoneIsRefusedAndSaysWhy)
{
    struct Case {
        QByteArray entry; // empty: the desktop has no program at all
        const char *why;
    };
    const QByteArray editor = m_editor.toUtf8();
    const Case cases[] = {
        {"", "names no program for plain text"},
        {entry("\"" + editor + "\" %F") + "Terminal=true\n",
         "(editor.desktop) cannot be started: it runs in a terminal"},
        // An entry whose program is gone serves nothing.
        {entry("\"" + editor + "-gone\" %F"), "names no program for plain text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        setEditor(c.entry);
        QString why;
        EXPECT_FALSE(open(why));
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
        EXPECT_FALSE(QFile::exists(m_record));
    }
}

// The editor gets the soft limit of descriptors the program was started
// with, not the one the program raised for itself.
TEST_F(DesktopTextEditorTest, TheEditorGetsTheDescriptorLimitTheProgramWasStartedWith)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t started = std::min<rlim_t>(limit.rlim_max, 1024) / 2;
    ASSERT_LT(started, limit.rlim_max);
    const QByteArray record = m_record.toUtf8();
    writeFile(m_editor, "#!/bin/sh\nulimit -Sn > '" + record + ".part' && mv '" + record +
                            ".part' '" + record + "'\n");
    setEditor(entry("\"" + m_editor.toUtf8() + "\" %F"));
    QString why;
    ASSERT_TRUE(open(why, started)) << why.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_record); })) << "the editor did not start";
    EXPECT_EQ(readFile(m_record), QByteArray::number(qulonglong(started)) + '\n');
}

} // namespace
