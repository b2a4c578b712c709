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
#include <QTimer>

namespace {

// The one file allowed to serve the event loop itself.
const QString kWaitRuleFile = QStringLiteral("platform/base/CommandWait.h");

/// The lines of `text` that serve the event loop without the wait rule:
/// any `processEvents`, and `exec` on an object declared as a QEventLoop
/// (a dialog's or a menu's `exec` is a modal window, not a bare wait).
QList<int> bareWaitLines(const QString &text)
{
    QSet<QString> loops;
    static const QRegularExpression declared(
        QStringLiteral(R"(\bQEventLoop\s*[*&]?\s*(\w+)\s*[;({=,)])"));
    static const QRegularExpression made(QStringLiteral(
        R"((\w+)\s*(?:\{|=|\()\s*(?:new\s+QEventLoop|std::make_(?:unique|shared)\s*<\s*QEventLoop\s*>))"));
    for (const QRegularExpression *pattern : {&declared, &made}) {
        for (auto match = pattern->globalMatch(text); match.hasNext();)
            loops.insert(match.next().captured(1));
    }
    loops.remove(QStringLiteral("const"));

    static const QRegularExpression temporary(
        QStringLiteral(R"(\bQEventLoop\s*(\(\s*\)|\{\s*\})\s*\.\s*exec\s*\()"));
    static const QRegularExpression anyExec(QStringLiteral(R"(\b(\w+)\s*(\.|->)\s*exec\s*\()"));
    QList<int> found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        bool bare =
            line.contains(QLatin1String("processEvents")) || temporary.match(line).hasMatch();
        for (auto match = anyExec.globalMatch(line); !bare && match.hasNext();)
            bare = loops.contains(match.next().captured(1));
        if (bare)
            found << int(i + 1);
    }
    return found;
}

} // namespace

TEST(CommandWait, ScanFindsBareWaitsAndLeavesModalWindowsAlone)
{
    struct Case {
        const char *code;
        QList<int> lines;
    };
    const Case cases[] = {
        {"QCoreApplication::processEvents();", {1}},
        {"qApp->processEvents(QEventLoop::AllEvents, 10);", {1}},
        {"QEventLoop loop;\nconnect(a, b, &loop, c);\nloop.exec();", {3}},
        {"QEventLoop loop(this);\nif (x)\n    loop.exec(QEventLoop::ExcludeUserInputEvents);", {3}},
        {"int wait(QEventLoop &inner)\n{\n    return inner.exec();\n}", {3}},
        {"auto *spin = new QEventLoop;\nspin->exec();", {2}},
        {"auto spin = std::make_unique<QEventLoop>();\nspin->exec();", {2}},
        {"QEventLoop().exec();", {1}},
        // Modal windows and menus, and the waits of the rule.
        {"QDialog dialog;\nif (dialog.exec() != QDialog::Accepted)\n    return;", {}},
        {"popupMenu()->exec(pos);\nbox.exec();\nreturn application.exec();", {}},
        {"QEventLoop loop;\nwaitInCommand(loop);\nyieldInLongOperation();", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bareWaitLines(QString::fromLatin1(c.code)), c.lines) << c.code;
}

TEST(CommandWait, EveryWaitOfTheProgramGoesThroughTheWaitRule)
{
    const QDir sources(QStringLiteral(QFM_PROGRAM_SOURCES));
    ASSERT_TRUE(sources.exists(kWaitRuleFile)) << sources.path().toStdString();
    QStringList bare;
    int scanned = 0;
    QDirIterator files(sources.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = sources.relativeFilePath(path);
        if (relative == kWaitRuleFile)
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        for (int line : bareWaitLines(QString::fromUtf8(file.readAll())))
            bare << QStringLiteral("src/%1:%2").arg(relative).arg(line);
    }
    ASSERT_GT(scanned, 0);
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
