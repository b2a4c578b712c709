#pragma once

#include "core/MessageReporter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

#include <sys/resource.h>

// GoogleTest prints texts in failure messages through these.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QRect &rect, std::ostream *os)
{
    *os << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ')';
}
inline void PrintTo(const QSize &size, std::ostream *os)
{
    *os << "QSize(" << size.width() << " x " << size.height() << ')';
}
QT_END_NAMESPACE

namespace qfm::test {

/// Serves events until `done` answers true or `ms` milliseconds passed;
/// answers `done` at the end. Between events the thread sleeps: `done` is
/// asked after events and at least every few milliseconds.
bool waitUntil(const std::function<bool()> &done, int ms = 30000);

/// The sample book of the program's sources, a real book to copy into a
/// test's shelf.
inline const QString kSampleBook = QStringLiteral(
    QFM_SOURCE_DIR "/resources/sample-book/Sample Topic/Sample Subtopic/Books/Sample Quillframe");

/// Runs xdotool with `arguments` and waits for it (x11 tests); the events it
/// sends then wait in the test's queue. True when it succeeded.
bool xdotool(const QStringList &arguments);
/// The same, answering what xdotool printed (trimmed); nothing when it
/// failed.
std::optional<QString> xdotoolOutput(const QStringList &arguments);

/// Records the messages the code under test would have shown and answers
/// its questions from a script (default answer: yes / OK).
class RecordingReporter : public MessageReporter {
public:
    struct Entry {
        QString text;
        Kind kind;
        QString title; ///< empty: the program's own title
    };

    void show(const QString &text, Kind kind) override { messages.append({text, kind, QString()}); }
    bool askOkCancel(const QString &text) override { return answer(text); }
    bool askYesNo(const QString &text) override { return answer(text); }
    void showTitled(const QString &title, const QString &text, Kind kind) override
    {
        messages.append({text, kind, title});
    }
    bool askOkCancelTitled(const QString &title, const QString &text) override
    {
        return answer(text, title);
    }

    /// The texts shown, in order (questions included).
    QStringList texts() const;
    bool contains(const QString &fragment) const;

    QList<Entry> messages;
    QList<bool> answers;  // taken from the front; empty means yes
    bool defaultAnswer = true;

private:
    bool answer(const QString &text, const QString &title = QString());
};

/// Points the user's home, data and configuration folders into `home` for
/// its lifetime (the default bookshelves live there), then restores them.
class ScopedHome {
public:
    explicit ScopedHome(const QString &home);
    ~ScopedHome();
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

private:
    QList<QPair<QByteArray, QByteArray>> m_saved;  // name, value ("" = unset)
    QList<bool> m_wasSet;
};

/// Makes writes past `bytes` fail for this process while it lives, as a full
/// disk would (root ignores permissions, but not this limit). SIGXFSZ is
/// ignored meanwhile, so a write past the limit fails instead of ending the
/// process; the old limit and handler come back on destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

/// Writes a file, creating its folders; fails the current test on error.
void writeFile(const QString &path, const QByteArray &bytes);
/// Reads a file whole (empty when it cannot be read).
QByteArray readFile(const QString &path);
/// How `filesBelow` tells a symbolic link.
enum class Links {
    /// As the file it leads to.
    Followed,
    /// As "-> " and where it leads, so that a link moved or replaced shows.
    AsLinks,
};
/// Every file below a folder (hidden ones too) by its path relative to it,
/// with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &folder, Links links = Links::Followed);

/// Every file below a folder, by its path relative to it, with its bytes and
/// its time of last change.
QMap<QString, QPair<QByteArray, QDateTime>> filesAndTimesBelow(const QString &folder);

/// Dates every file below a folder a day back, so that a file written again
/// within the same second shows in `filesAndTimesBelow`.
void dateFilesBack(const QString &folder);

/// The source tree's folder of test data.
QString testDataPath(const QString &relative);

/// The number of a process that has ended and been waited for: a child
/// started and reaped here. Its number is not given to another process
/// before the system has used up the others.
qint64 endedProcessId();

/// How far the process's resident memory rises above where it was while
/// `work` runs, in MB: the kernel's peak is set back to the present first.
qint64 residentRiseMb(const std::function<void()> &work);

} // namespace qfm::test
