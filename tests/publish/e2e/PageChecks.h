// Runs the headless-browser checks of check-pages.mjs over a plan written
// by a test.
#pragma once

#include <QProcess>
#include <QString>

namespace qfm::test {

struct PageCheckRun {
    bool started = false;
    bool finished = false;
    // Status and exit code keep these defaults unless the run fills them, so a caller should check
    // started and finished before trusting them.
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

inline PageCheckRun runPageChecks(const QString &planFile)
{
    PageCheckRun run;
    QProcess node;
    // Merging stderr into stdout lets output hold every line the script prints, which callers
    // count check names in.
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QStringLiteral("node"), {QStringLiteral(QFM_SOURCE_DIR "/tests/publish/e2e/check-pages.mjs"), planFile});
    run.started = node.waitForStarted(10000);
    // Waiting to finish is skipped when start failed; the limit is 180 seconds.
    run.finished = run.started && node.waitForFinished(180000);
    run.status = node.exitStatus();
    run.exitCode = node.exitCode();
    run.output = QString::fromUtf8(node.readAll());
    return run;
}

} // namespace qfm::test
