// The program's one wait rule: every wait goes through the named functions
// of CommandWait.h, so whether a wait takes the user's keys and clicks is
// decided in one place. A bare event-loop wait anywhere else in the sources
// fails here, named by file and line.
#include "platform/base/CommandWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

namespace {

// The one file allowed to serve the event loop itself.
const QString kWaitRuleFile = QStringLiteral("platform/base/CommandWait.h");

struct SourceFile {
    QString path;
    QString text;
};

/// Names declared as, or made into, an event loop: a loop, a pointer or a
/// reference to one, a smart or guarded pointer to one, and a variable or
/// member given a new one.
QSet<QString> loopNames(const QString &text)
{
    static const QRegularExpression declared(
        QStringLiteral(R"(\bQEventLoop\s*>?\s*[*&]?\s*(\w+)\s*[;({=,)\[])"));
    static const QRegularExpression made(QStringLiteral(
        R"((\w+)\s*(?:\{|=|\(|\.\s*reset\s*\()\s*(?:new\s+QEventLoop|std::make_(?:unique|shared)\s*<\s*QEventLoop\s*>))"));
    QSet<QString> names;
    for (const QRegularExpression *pattern : {&declared, &made}) {
        for (auto match = pattern->globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    names.remove(QStringLiteral("const"));
    return names;
}

/// Names declared as the application object.
QSet<QString> applicationNames(const QString &text)
{
    static const QRegularExpression declared(
        QStringLiteral(R"(\bQ(?:Core|Gui)?Application\s*[*&]?\s*(\w+)\s*[;({=,)])"));
    QSet<QString> names;
    for (auto match = declared.globalMatch(text); match.hasNext();)
        names.insert(match.next().captured(1));
    return names;
}

/// The first and last line (from 1) of the body of `main` in `text`; 0, 0
/// when it defines none.
std::pair<int, int> mainBody(const QString &text)
{
    static const QRegularExpression signature(QStringLiteral(R"(\bint\s+main\s*\()"));
    const QRegularExpressionMatch match = signature.match(text);
    if (!match.hasMatch())
        return {0, 0};
    const qsizetype open = text.indexOf(QLatin1Char('{'), match.capturedEnd());
    if (open < 0)
        return {0, 0};
    int depth = 0;
    qsizetype close = open;
    for (; close < text.size(); ++close) {
        if (text.at(close) == QLatin1Char('{'))
            ++depth;
        else if (text.at(close) == QLatin1Char('}') && --depth == 0)
            break;
    }
    const auto lineOf = [&text](qsizetype at) {
        return int(text.left(at).count(QLatin1Char('\n'))) + 1;
    };
    return {lineOf(open), lineOf(close)};
}

/// The places in `files` ("path:line") that serve the event loop without
/// the wait rule: any `processEvents`; `exec` on an event loop, wherever the
/// loop was declared (a member is declared in another file than its use);
/// and the application's own `exec` anywhere but in `main`. A dialog's or a
/// menu's `exec` is a modal window, not a bare wait.
QStringList bareWaits(const QList<SourceFile> &files)
{
    QSet<QString> loops;
    QSet<QString> applications;
    for (const SourceFile &file : files) {
        loops.unite(loopNames(file.text));
        applications.unite(applicationNames(file.text));
    }

    static const QRegularExpression temporary(
        QStringLiteral(R"(\bQEventLoop\s*(\(\s*\)|\{\s*\})\s*\.\s*exec\s*\()"));
    static const QRegularExpression anyExec(QStringLiteral(R"(\b(\w+)\s*(\.|->)\s*exec\s*\()"));
    static const QRegularExpression applicationExec(QStringLiteral(
        R"(\b(?:qApp|QCoreApplication|QGuiApplication|QApplication)\s*(?:->|::|\.)\s*exec\s*\()"));
    QStringList found;
    for (const SourceFile &file : files) {
        const auto [mainFirst, mainLast] = mainBody(file.text);
        const QStringList lines = file.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            const int number = int(i + 1);
            const bool inMain = number >= mainFirst && number <= mainLast && mainFirst > 0;
            bool bare = line.contains(QLatin1String("processEvents")) ||
                        temporary.match(line).hasMatch() ||
                        (!inMain && applicationExec.match(line).hasMatch());
            for (auto match = anyExec.globalMatch(line); !bare && match.hasNext();) {
                const QString name = match.next().captured(1);
                bare = loops.contains(name) || (!inMain && applications.contains(name));
            }
            if (bare)
                found << QStringLiteral("%1:%2").arg(file.path).arg(number);
        }
    }
    return found;
}

} // namespace

TEST(CommandWait, ScanFindsBareWaitsAndLeavesModalWindowsAlone)
{
    struct Case {
        const char *what;
        QList<SourceFile> files;
        QStringList found;
    };
    const auto one = [](const char *code) {
        return QList<SourceFile>{{QStringLiteral("a.cpp"), QString::fromLatin1(code)}};
    };
    const Case cases[] = {
        {"a yield", one("QCoreApplication::processEvents();"), {"a.cpp:1"}},
        {"a yield through qApp",
         one("qApp->processEvents(QEventLoop::AllEvents, 10);"),
         {"a.cpp:1"}},
        {"a local loop",
         one("QEventLoop loop;\nconnect(a, b, &loop, c);\nloop.exec();"),
         {"a.cpp:3"}},
        {"a loop with a parent",
         one("QEventLoop loop(this);\nif (x)\n    loop.exec(QEventLoop::ExcludeUserInputEvents);"),
         {"a.cpp:3"}},
        {"a loop handed in",
         one("int wait(QEventLoop &inner)\n{\n    return inner.exec();\n}"),
         {"a.cpp:3"}},
        {"a new loop", one("auto *spin = new QEventLoop;\nspin->exec();"), {"a.cpp:2"}},
        {"a made loop",
         one("auto spin = std::make_unique<QEventLoop>();\nspin->exec();"),
         {"a.cpp:2"}},
        {"a temporary loop", one("QEventLoop().exec();"), {"a.cpp:1"}},
        {"a member loop declared in the header",
         {{"a.h", "class A {\n    std::unique_ptr<QEventLoop> m_loop;\n};"},
          {"a.cpp", "void A::run()\n{\n    m_loop = std::make_unique<QEventLoop>();\n    "
                    "m_loop->exec();\n}"}},
         {"a.cpp:4"}},
        {"a pointer member made elsewhere",
         {{"b.h", "QPointer<QEventLoop> m_wait;"},
          {"b.cpp", "if (m_wait)\n    m_wait->exec(QEventLoop::AllEvents);"}},
         {"b.cpp:2"}},
        {"a member reset to a new loop",
         {{"c.h", "std::unique_ptr<QObject> m_spin;"},
          {"c.cpp", "m_spin.reset(new QEventLoop);\nm_spin->exec();"}},
         {"c.cpp:2"}},
        {"the application's loop outside main",
         one("void run()\n{\n    qApp->exec();\n    QApplication::exec();\n}"),
         {"a.cpp:3", "a.cpp:4"}},
        {"the application object outside main",
         one("void run(int argc, char **argv)\n{\n    QApplication app(argc, argv);\n    "
             "app.exec();\n}"),
         {"a.cpp:4"}},
        {"the application's loop in main and beside it",
         {{"main.cpp",
           "void helper()\n{\n    QCoreApplication::exec();\n}\n\nint main(int argc, char **argv)\n"
           "{\n    QApplication application(argc, argv);\n    if (argc > 2) {\n        helper();\n "
           "   }\n"
           "    return application.exec();\n}\n"}},
         {"main.cpp:3"}},
        // Modal windows and menus, and the waits of the rule.
        {"a dialog",
         one("QDialog dialog;\nif (dialog.exec() != QDialog::Accepted)\n    return;"),
         {}},
        {"menus and boxes",
         one("popupMenu()->exec(pos);\nbox.exec();\nreturn application.exec();"),
         {}},
        {"the rule's waits",
         one("QEventLoop loop;\nwaitInCommand(loop);\nyieldInLongOperation();"),
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bareWaits(c.files), c.found) << c.what;
}

TEST(CommandWait, EveryWaitOfTheProgramGoesThroughTheWaitRule)
{
    // Another tree may be named to scan (a copy with a wait planted in it).
    const QDir sources(
        qEnvironmentVariable("QFM_SCANNED_SOURCES", QStringLiteral(QFM_PROGRAM_SOURCES)));
    ASSERT_TRUE(sources.exists(kWaitRuleFile)) << sources.path().toStdString();
    QList<SourceFile> files;
    QDirIterator it(sources.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = sources.relativeFilePath(path);
        if (relative == kWaitRuleFile)
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.append({QStringLiteral("src/") + relative, QString::fromUtf8(file.readAll())});
    }
    ASSERT_FALSE(files.isEmpty());
    const QStringList bare = bareWaits(files);
    EXPECT_TRUE(bare.isEmpty()) << "waits outside CommandWait.h:\n"
                                << bare.join(QLatin1Char('\n')).toStdString();
}

TEST(CommandWait, StartupPauseKeepsEventsFlowing)
{
    // A timer due halfway through fires during the pause, and the pause is
    // not over before the time asked for.
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    QTimer::singleShot(25, [&] { fired = true; });
    qfm::pauseAtStartup(50);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 50);
    qfm::pauseAtStartup(0);
}

TEST(CommandWait, WorkRunsOnAThreadOfItsOwnWhileTheWaitServesTimersAndWhatItThrowsComesBack)
{
    struct Case {
        const char *what;
        void (*run)(const std::function<void()> &work);
    };
    const Case cases[] = {{"inside a command", qfm::runInCommand},
                          {"in a long operation", qfm::runInLongOperation}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The work ends only once a timer of the waiting thread has fired.
        std::promise<void> fired;
        std::future<void> firing = fired.get_future();
        QTimer::singleShot(0, [&] { fired.set_value(); });
        QThread *workThread = nullptr;
        bool firedDuringWork = false;
        c.run([&] {
            workThread = QThread::currentThread();
            // Bounded, so that a wait that serves nothing cannot hold the
            // test for ever.
            firedDuringWork =
                firing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        });
        EXPECT_TRUE(firedDuringWork) << "the wait served no timer while the work ran";
        EXPECT_NE(workThread, QThread::currentThread());

        bool caught = false;
        try {
            c.run([] { throw std::runtime_error("no disk"); });
        } catch (const std::runtime_error &error) {
            caught = std::string(error.what()) == "no disk";
        }
        EXPECT_TRUE(caught) << "what the work threw did not come back";
    }
}
