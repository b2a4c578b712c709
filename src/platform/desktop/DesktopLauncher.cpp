#include "platform/desktop/DesktopLauncher.h"

#include "platform/base/DescriptorLimit.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qfm {

namespace {

/// Reads what the started program's side wrote into `fd` before it ended:
/// an error number, or nothing (end of file) when the program runs.
int startError(int fd)
{
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == ssize_t(sizeof error) ? error : 0;
}

} // namespace

bool DesktopLauncher::start(const QString &program, const QStringList &arguments)
{
    // The toolkit's detached start would do, but it runs no code of ours in
    // the child (its child modifier is for attached processes only), so the
    // limit could not be given back. Its way is kept: a child that starts
    // the program in a session of its own and ends at once.
    const QString path =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    // Everything the child needs is made before the fork: between fork and
    // exec, in a process with threads, only plain system calls are safe.
    std::vector<QByteArray> encoded;
    encoded.reserve(std::size_t(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(path));
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    // The program's side says through this pipe why it did not start; an
    // exec that works closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        restoreStartingDescriptorLimit();
        ::execv(argv[0], argv.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    // The child ends at once; the program, the grandchild, belongs to the
    // system from then on. Another part of the process may have reaped the
    // child already, which is no failure.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    const int error = startError(report[0]);
    ::close(report[0]);
    return error == 0;
}

bool DesktopLauncher::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    return start(opener, {QString::fromLatin1(url.toEncoded())});
}

} // namespace qfm
