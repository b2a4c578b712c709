// The programs the program starts get the descriptor limit it was started
// with, not the one it raised for itself: a program, and the desktop's
// opener for a folder and for a mail address, each a stub that writes down
// its limit and its argument.
#include "platform/desktop/DesktopLauncher.h"
#include "platform/base/DescriptorLimit.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>

#include <functional>

using qfm::test::readFile;
using qfm::test::waitUntil;
using qfm::test::writeFile;

namespace {

/// While it lives, the process was started with `soft` as its soft limit
/// of descriptors and raised it as the program does at start; afterwards
/// it is as it was, raised from the limit it had at its own start.
class StartedWithLimit {
  public:
    explicit StartedWithLimit(rlim_t soft) { m_ok = setSoft(soft) && qfm::raiseDescriptorLimit(); }
    ~StartedWithLimit()
    {
        setSoft(m_started);
        qfm::raiseDescriptorLimit();
    }
    StartedWithLimit(const StartedWithLimit &) = delete;
    StartedWithLimit &operator=(const StartedWithLimit &) = delete;

    bool ok() const { return m_ok; }

  private:
    static bool setSoft(rlim_t soft)
    {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        limit.rlim_cur = soft;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }

    const rlim_t m_started = qfm::detail::startingSoftDescriptorLimit;
    bool m_ok = false;
};

/// PATH with `folder` first, while it lives.
class PathFirst {
  public:
    explicit PathFirst(const QString &folder) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_saved);
    }
    ~PathFirst() { qputenv("PATH", m_saved); }
    PathFirst(const PathFirst &) = delete;
    PathFirst &operator=(const PathFirst &) = delete;

  private:
    const QByteArray m_saved;
};

} // namespace

TEST(DesktopLauncher, StartedProgramsGetTheDescriptorLimitTheProgramWasStartedWith)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    // A stub that writes its soft limit and its argument, its record
    // appearing whole.
    const QByteArray recorder = "ulimit -Sn > '" + record.toUtf8() + ".part' && echo \"$1\" >> '" +
                                record.toUtf8() + ".part' && mv '" + record.toUtf8() + ".part' '" +
                                record.toUtf8() + "'";
    const QString bin = dir.filePath(QStringLiteral("bin"));
    writeFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\n" + recorder + "\n");
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const PathFirst opener(bin);

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A soft limit below the hard one, as a desktop session gives.
    const rlim_t started = std::min<rlim_t>(limit.rlim_max, 1024) / 2;
    ASSERT_LT(started, limit.rlim_max);
    const StartedWithLimit startedWith(started);
    ASSERT_TRUE(startedWith.ok());
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_EQ(limit.rlim_cur, limit.rlim_max) << "the test's process did not raise its limit";

    const QString folder = dir.filePath(QStringLiteral("a shelf"));
    struct Case {
        const char *what;
        std::function<bool()> start;
        QByteArray argument;
    };
    const Case cases[] = {
        {"a program",
         [&] {
             return qfm::DesktopLauncher::start(QStringLiteral("sh"),
                                                {QStringLiteral("-c"), QString::fromUtf8(recorder),
                                                 QStringLiteral("sh"), QStringLiteral("info")});
         },
         "info"},
        {"a folder", [&] { return qfm::DesktopLauncher::openUrl(QUrl::fromLocalFile(folder)); },
         QUrl::fromLocalFile(folder).toEncoded()},
        {"a mail address",
         [] {
             return qfm::DesktopLauncher::openUrl(QUrl(QStringLiteral("mailto:ada@example.org")));
         },
         "mailto:ada@example.org"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(record);
        ASSERT_TRUE(c.start());
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(record); })) << "nothing started";
        EXPECT_EQ(readFile(record),
                  QByteArray::number(qulonglong(started)) + '\n' + c.argument + '\n');
    }
    // A program that is not there starts nothing and says so.
    EXPECT_FALSE(qfm::DesktopLauncher::start(dir.filePath(QStringLiteral("bin/none")), {}));
}
