// A second process of the crash tests, which reports each file it renames
// or removes and waits for a go-ahead (StepReports.h), run step by step
// and ended with SIGKILL at the moment a test chooses.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qfm::test {

/// The helper process, its standard input and output through pipes.
class Child {
  public:
    Child(const char *program, const QStringList &arguments)
    {
        std::vector<std::string> strings{program};
        for (const QString &argument : arguments)
            strings.push_back(argument.toStdString());
        std::vector<char *> argv;
        for (std::string &s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~Child()
    {
        closeInput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    /// The next line the child printed, without its end; false at the
    /// child's end.
    bool readLine(QByteArray &line)
    {
        for (;;) {
            if (const qsizetype end = m_pending.indexOf('\n'); end >= 0) {
                line = m_pending.left(end);
                m_pending.remove(0, end + 1);
                printed.append(line + '\n');
                return true;
            }
            char buffer[4096];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_pending.append(buffer, got);
        }
    }
    /// Reads until the child has printed `line` (true) or has ended.
    bool waitForLine(const QByteArray &line)
    {
        QByteArray next;
        while (readLine(next)) {
            if (next == line)
                return true;
        }
        return false;
    }
    /// Lets the child go on after what it reported.
    void goOn()
    {
        if (m_in >= 0)
            (void)!::write(m_in, "g", 1);
    }
    void closeInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }
    /// Waits for the child's end; its wait status.
    int wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    /// Every line the child printed.
    QByteArray printed;

  private:
    QByteArray m_pending;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};

/// When to kill the child: once `renames` files were renamed, or once the
/// `nth` report of `kind` ("rename" or "unlink") on a file whose name
/// begins with `name` has come.
struct Moment {
    const char *what;
    int renames;
    const char *kind;
    const char *name;
    int nth;
};

/// Runs `program` with `arguments`, lets it go on step by step and kills it
/// at `moment`, while it waits to go on. True when it was killed, false
/// when it ended first, printing "done". `printed` gets the lines it
/// printed.
inline bool runChildAndKill(const char *program, const QStringList &arguments, const Moment &moment,
                            QByteArray *printed = nullptr)
{
    Child child(program, arguments);
    EXPECT_TRUE(child.started());
    int renames = 0, matches = 0;
    bool killed = false;
    QByteArray line;
    while (!killed && child.readLine(line)) {
        const QByteArray kind = line.left(line.indexOf(' '));
        if (kind != "rename" && kind != "unlink")
            continue;
        const QByteArray name = line.mid(line.lastIndexOf('/') + 1);
        if (kind == "rename")
            ++renames;
        if (moment.kind && kind == moment.kind && name.startsWith(moment.name))
            ++matches;
        if (renames >= moment.renames || (moment.kind && matches >= moment.nth)) {
            ::kill(child.pid(), SIGKILL);
            killed = true;
        } else {
            child.goOn();
        }
    }
    const int status = child.wait();
    if (printed)
        *printed = child.printed;
    if (!killed) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    child.printed.split('\n').contains("done"))
            << moment.what << ": " << child.printed.right(2000).toStdString();
    }
    return killed;
}

} // namespace qfm::test
