/*
 * Opens a file in the desktop's default plain-text program without a shell. open asks xdg-mime for
 * the default entry's name, finds that .desktop file among the application folders and reads it.
 * commandOf takes the Exec and Terminal keys from its [Desktop Entry] group and undoes the value
 * escapes. execCommand splits the result into words and puts the file in place of the field codes.
 * The program is then started detached with that argument list, and each failing step's message is
 * wrapped by open with the entry name.
 */
#include "core/DesktopTextEditor.h"

#include "platform/base/CommandWait.h"
#include "platform/fs/FileSys.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace qfm {

namespace {

// The desktop answers from its configuration files at once; a query that
// hangs must not hold the command for long.
constexpr int kQueryTimeoutMs = 5000;

// A desktop entry value with its escapes undone.
QString unescapedValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is; "a\sb" becomes
        // "a b".
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // Not a value escape: left for the command line's quoting.
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

// The program the desktop names for plain text, as a desktop entry's name.
Status defaultTextProgram(QString &entryName)
{
    // The loop below ends on the first of three events: the query finishes, it reports an error,
    // or the timeout fires.
    QProcess query;
    QEventLoop loop;
    QObject::connect(&query, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&query, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // A start that failed at once has said so already; a quit before the
    // loop runs would be lost.
    if (query.state() != QProcess::NotRunning) {
        timeout.start(kQueryTimeoutMs);
        waitInCommand(loop);
    }
    // Still running here means the wait ended by the timeout; the process is killed and given a
    // second to end.
    if (query.state() != QProcess::NotRunning) {
        query.kill();
        query.waitForFinished(1000);
        return Status::failure(
            QStringLiteral("the desktop did not say which program opens plain text."));
    }
    if (query.error() == QProcess::FailedToStart)
        return Status::failure(
            QStringLiteral("the desktop cannot be asked which program opens plain "
                           "text (xdg-mime: %1).")
                .arg(query.errorString()));
    // Only the first non-empty line counts, trimmed, so an answer such as "editor.desktop\n" gives
    // "editor.desktop".
    const QStringList lines = QString::fromLocal8Bit(query.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entryName = lines.isEmpty() ? QString() : lines.first().trimmed();
    if (query.exitCode() != 0 || entryName.isEmpty())
        return Status::failure(QStringLiteral("the desktop names no program for plain text."));
    // A slash would make it a path, which the lookup by name in the application folders cannot
    // use.
    if (entryName.contains(QLatin1Char('/')))
        return Status::failure(
            QStringLiteral("the desktop names \"%1\" for plain text, which is no "
                           "program's entry.")
                .arg(entryName));
    return Status::success();
}

} // namespace

Status DesktopTextEditor::execCommand(const QString &exec, const QString &file, Command &command)
{
    QStringList words;
    QString word;
    // inWord marks that a word has begun, so a quoted empty word ("") still becomes an empty
    // argument; quoted marks being inside double quotes.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash escapes only a quote, backquote, dollar or backslash;
            // before any other character it is kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                QStringLiteral("\"`$\\").contains(exec.at(i + 1)))
                word.append(exec.at(++i));
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word.append(c);
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (quoted)
        return Status::failure(QStringLiteral("its command line has a quote that is not closed."));
    if (inWord)
        words.append(word);

    // The first word is the program, so an empty first word or a field code there leaves nothing
    // to run.
    if (words.isEmpty() || words.first().isEmpty() || words.first().startsWith(QLatin1Char('%')))
        return Status::failure(QStringLiteral("its command line names no program."));
    const QString address = QUrl::fromLocalFile(file).toString();
    bool fileGiven = false;
    QStringList arguments{words.takeFirst()};
    for (const QString &w : std::as_const(words)) {
        if (w == QLatin1String("%f") || w == QLatin1String("%F") || w == QLatin1String("%u") ||
            w == QLatin1String("%U")) {
            arguments.append(w.at(1).toLower() == QLatin1Char('f') ? file : address);
            fileGiven = true;
            continue;
        }
        QString expanded;
        // A word of dropped codes only goes; an empty quoted word stays.
        bool codeOnly = !w.isEmpty();
        for (qsizetype i = 0; i < w.size(); ++i) {
            // A lone % at the end of a word has no code after it and is kept.
            if (w.at(i) != QLatin1Char('%') || i + 1 == w.size()) {
                expanded.append(w.at(i));
                codeOnly = false;
                continue;
            }
            const QChar code = w.at(++i);
            if (code == QLatin1Char('%')) {
                expanded.append(code);
                codeOnly = false;
            } else if (code == QLatin1Char('f') || code == QLatin1Char('u')) {
                expanded.append(code == QLatin1Char('f') ? file : address);
                fileGiven = true;
                codeOnly = false;
            }
            // Every other code (icon, name, entry, the deprecated ones) is
            // dropped.
        }
        if (!codeOnly)
            arguments.append(expanded);
    }
    if (!fileGiven)
        arguments.append(file);
    command.program = arguments.takeFirst();
    command.arguments = arguments;
    return Status::success();
}

Status DesktopTextEditor::commandOf(const QString &entry, const QString &file, Command &command)
{
    bool inEntry = false;
    QString exec;
    bool terminal = false;
    // Keys count only inside the [Desktop Entry] group, so Exec lines of other groups such as
    // actions are skipped; a later Exec in the group replaces an earlier one.
    for (const QString &raw : entry.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Exec is unescaped as it is read; Terminal counts only when its value is exactly "true".
        if (key == QLatin1String("Exec"))
            exec = unescapedValue(value);
        else if (key == QLatin1String("Terminal"))
            terminal = value == QLatin1String("true");
    }
    if (exec.isEmpty())
        return Status::failure(QStringLiteral("its desktop entry has no command line."));
    // Such an entry is refused rather than started without a terminal.
    if (terminal)
        return Status::failure(QStringLiteral("it runs in a terminal."));
    return execCommand(exec, file, command);
}

Status DesktopTextEditor::open(const QString &file)
{
    QString entryName;
    if (const Status named = defaultTextProgram(entryName); !named)
        return named;
    // locate gives an empty path when no application folder holds the entry.
    const QString entryPath =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryName);
    const auto failed = [&entryName](const QString &why) {
        return Status::failure(
            QStringLiteral("the desktop's program for plain text (%1) cannot be started: %2")
                .arg(entryName, why));
    };
    if (entryPath.isEmpty())
        return failed(QStringLiteral("its desktop entry was not found."));
    QByteArray bytes;
    if (const Status read = FileSys::readFile(entryPath, bytes); !read)
        return failed(read.message());
    Command command;
    if (const Status made = commandOf(QString::fromUtf8(bytes), file, command); !made)
        return failed(made.message());
    // The editor runs on its own; only whether it started is checked, not how it ends.
    if (!QProcess::startDetached(command.program, command.arguments))
        return failed(QStringLiteral("%1 did not start.").arg(command.program));
    return Status::success();
}

} // namespace qfm
