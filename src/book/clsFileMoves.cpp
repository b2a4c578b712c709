#include "book/clsFileMoves.h"

#include "core/BookLock.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/FolderSync.h"
#include "platform/fs/Leftovers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <algorithm>
#include <utility>

namespace qfm {

namespace {

/// The subfolders of a book folder that the program writes files into, the
/// book folder itself first.
const QString kWorkFolders[] = {QString(), QStringLiteral("highres"), QStringLiteral("thumbnails"),
                                QStringLiteral("final"), QStringLiteral("final/highres")};

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

/// What the journal holds: the renames in their order and, once every
/// rename is done, the book files to write.
struct Journal {
    QList<QPair<QString, QString>> steps;
    clsFileMoves::Files files;
};

QByteArray journalBytes(const Journal &journal)
{
    QJsonArray steps;
    for (const auto &[from, to] : journal.steps)
        steps.append(QJsonArray{from, to});
    QJsonArray files;
    for (const auto &[path, bytes] : journal.files)
        files.append(QJsonArray{path, QString::fromLatin1(bytes.toBase64())});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("steps"), steps}, {QStringLiteral("files"), files}})
        .toJson(QJsonDocument::Compact);
}

/// A path the journal may name: a file of the book folder or of a real
/// subfolder of it, never through a link. A book folder may come from
/// anyone, its journal too.
bool isBookPath(const QString &folder, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() > 3)
        return false;
    for (const QString &part : parts) {
        if (!FileSys::isSafeComponent(part))
            return false;
    }
    if (parts.size() == 1)
        return true;
    QString sub;
    return FileSys::folderForWriting(folder, folderOf(path), sub, FileSys::Missing::Leave) &&
           QFileInfo(sub).isDir();
}

Status readJournal(const QString &folder, Journal &journal)
{
    const QString path = FileSys::join(folder, clsFileMoves::journalName());
    QByteArray bytes;
    if (Status read = FileSys::readFile(path, bytes); !read)
        return read;
    const Status bad = Status::failure(
        QStringLiteral(
            "The journal %1 of an unfinished change of the book is none of this program's; "
            "the book is left as it is. Delete the journal to open the book all the same.")
            .arg(path));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return bad;
    const QJsonObject object = document.object();
    const auto pairs = [&object](const QString &key, QList<QPair<QString, QString>> &out) {
        const QJsonValue value = object.value(key);
        if (!value.isArray())
            return false;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &item : array) {
            const QJsonArray pair = item.toArray();
            if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
                return false;
            out.append({pair.at(0).toString(), pair.at(1).toString()});
        }
        return true;
    };
    QList<QPair<QString, QString>> files;
    if (!pairs(QStringLiteral("steps"), journal.steps) || !pairs(QStringLiteral("files"), files))
        return bad;
    for (const auto &[from, to] : std::as_const(journal.steps)) {
        if (!isBookPath(folder, from) || !isBookPath(folder, to) || folderOf(from) != folderOf(to))
            return bad;
    }
    for (const auto &[name, text] : std::as_const(files)) {
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!isBookPath(folder, name) || !decoded)
            return bad;
        journal.files.append({name, *decoded});
    }
    return Status::success();
}

/// Syncs the folders of `paths` (relative to the book folder), each once:
/// the names a step changed there hold before the next step begins.
Status syncFoldersOf(const QString &folder, const QStringList &paths)
{
    QStringList folders;
    for (const QString &path : paths) {
        if (const QString sub = folderOf(path); !folders.contains(sub))
            folders.append(sub);
    }
    for (const QString &sub : std::as_const(folders)) {
        if (Status synced = FileSys::syncFolder(FileSys::join(folder, sub)); !synced)
            return synced;
    }
    return Status::success();
}

QStringList sourcesOf(const QList<QPair<QString, QString>> &steps)
{
    QStringList paths;
    for (const auto &step : steps)
        paths.append(step.first);
    return paths;
}

QStringList pathsOf(const clsFileMoves::Files &files)
{
    QStringList paths;
    for (const auto &file : files)
        paths.append(file.first);
    return paths;
}

/// The caller has synced every folder of the step, so the files stand as
/// the journal's removal says; its removal is synced in turn, so that no
/// later change of the book can reach the disk while the journal is still
/// there to settle the step over it.
Status removeJournal(const QString &folder)
{
    const QString path = FileSys::join(folder, clsFileMoves::journalName());
    if (!QFile::remove(path) && FileSys::entryExists(path))
        return Status::failure(QStringLiteral("The journal %1 could not be removed.").arg(path));
    return FileSys::syncFolder(folder);
}

/// Parked files go for good once the step is final, which the journal's
/// removal makes it: while the journal is there, every file of the step
/// stays, so that settling can tell a step done from one not done. A parked
/// file that cannot be deleted, or that a crash leaves, harms no page: it is
/// a leftover that a later repair removes.
void dropParked(const QString &folder, const Journal &journal)
{
    for (const auto &[from, to] : journal.steps) {
        if (FileSys::isParkedName(nameOf(to)))
            QFile::remove(FileSys::join(folder, to));
    }
}

/// Brings the book folder to one side of the step of `journal`: to the end
/// when the first book file already holds its new content (the step got
/// that far), else back to the start; then the journal goes. Every part
/// looks at the files before it acts: settling again after an interruption
/// does what is left and nothing twice. That holds because a step moves
/// each file once, so a file moved forward stays at its target as long as
/// the journal is there. `forward` tells which side it took.
Status settle(const QString &folder, const Journal &journal, bool &forward)
{
    const auto at = [&folder](const QString &path) { return FileSys::join(folder, path); };
    QByteArray first;
    forward = !journal.files.isEmpty() &&
              FileSys::readFile(at(journal.files.first().first), first) &&
              first == journal.files.first().second;
    QStringList failed;
    // Every folder a step touched is synced before the journal goes.
    const auto synced = [&](const QStringList &paths) {
        if (Status status = syncFoldersOf(folder, paths); !status)
            failed << status.message();
    };
    if (forward) {
        for (const auto &[from, to] : journal.steps) {
            if (FileSys::entryExists(at(from)) && !FileSys::entryExists(at(to)))
                if (Status moved = FileSys::renameNoReplace(at(from), at(to)); !moved)
                    failed << moved.message();
        }
        synced(sourcesOf(journal.steps));
        clsFileMoves::Files files;
        for (const auto &[path, bytes] : journal.files)
            files.append({at(path), bytes});
        if (Status written = FileSys::writeFilesTogether(files); !written)
            failed << written.message();
        synced(pathsOf(journal.files));
    } else {
        for (auto step = journal.steps.crbegin(); step != journal.steps.crend(); ++step) {
            if (FileSys::entryExists(at(step->second)) && !FileSys::entryExists(at(step->first)))
                if (Status back = FileSys::renameNoReplace(at(step->second), at(step->first));
                    !back)
                    failed << back.message();
        }
        synced(sourcesOf(journal.steps));
    }
    if (!failed.isEmpty())
        return Status::failure(
            QStringLiteral("An unfinished change of the book could not be %1; its journal %2 stays "
                           "for the next attempt. %3")
                .arg(forward ? QStringLiteral("finished") : QStringLiteral("undone"),
                     at(clsFileMoves::journalName()), failed.join(QLatin1Char(' '))));
    if (Status removed = removeJournal(folder); !removed)
        return removed;
    if (forward)
        dropParked(folder, journal);
    return Status::success();
}

/// The book folder and those of its work folders that are there. A linked
/// subfolder leads elsewhere: nothing there is touched.
QStringList workFolders(const QString &folder)
{
    QStringList folders;
    for (const QString &sub : kWorkFolders) {
        QString path = folder;
        if (sub.isEmpty() ||
            (FileSys::folderForWriting(folder, sub, path, FileSys::Missing::Leave) &&
             QFileInfo(path).isDir()))
            folders.append(path);
    }
    return folders;
}

bool holdsLeftovers(const QStringList &folders)
{
    return std::any_of(folders.cbegin(), folders.cend(), [](const QString &folder) {
        return !FileSys::leftoverNames(folder).isEmpty();
    });
}

/// The book folders in which a step of this process is under way, and the
/// guard of that set; a repair holds the guard from start to end, so a step
/// never starts in a folder while it is repaired.
QMutex &stepsGuard()
{
    static QMutex guard;
    return guard;
}

QSet<QString> &stepsUnderWay()
{
    static QSet<QString> folders;
    return folders;
}

/// Marks a book folder as having a step of this process under way while
/// it lives.
class StepUnderWay {
  public:
    explicit StepUnderWay(const QString &folder) : m_key(FileSys::folderKey(folder))
    {
        const QMutexLocker guard(&stepsGuard());
        stepsUnderWay().insert(m_key);
    }
    ~StepUnderWay()
    {
        const QMutexLocker guard(&stepsGuard());
        stepsUnderWay().remove(m_key);
    }
    StepUnderWay(const StepUnderWay &) = delete;
    StepUnderWay &operator=(const StepUnderWay &) = delete;

  private:
    QString m_key;
};

} // namespace

clsFileMoves::clsFileMoves(QString bookFolder) : m_folder(std::move(bookFolder)) {}

QString clsFileMoves::journalName()
{
    return QStringLiteral(".qframe.journal");
}

bool clsFileMoves::exists(const QString &path) const
{
    const auto planned = m_planned.constFind(path);
    return planned != m_planned.cend() ? *planned
                                       : FileSys::entryExists(FileSys::join(m_folder, path));
}

Status clsFileMoves::move(const QString &from, const QString &to)
{
    if (folderOf(from) != folderOf(to) || m_targets.contains(from))
        return Status::failure(
            QStringLiteral("%1 cannot be moved to %2 in this step.").arg(from, to));
    if (!exists(from))
        return Status::failure(
            QStringLiteral("%1 cannot be renamed to %2: there is no such file.")
                .arg(FileSys::join(m_folder, from), FileSys::join(m_folder, to)));
    if (exists(to))
        return Status::failure(
            QStringLiteral("%1 cannot be renamed to %2: that name is taken.")
                .arg(FileSys::join(m_folder, from), FileSys::join(m_folder, to)));
    m_steps.append({from, to});
    m_planned.insert(from, false);
    m_planned.insert(to, true);
    m_targets.insert(to);
    return Status::success();
}

Status clsFileMoves::remove(const QString &path)
{
    const QString folder = folderOf(path);
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    QString parked;
    for (int n = 1; parked.isEmpty() || exists(parked); ++n)
        parked = prefix + FileSys::parkedName(nameOf(path), n);
    return move(path, parked);
}

Status clsFileMoves::run(const std::function<Status(Files &files)> &bookFiles)
{
    const StepUnderWay underWay(m_folder);
    const QString journalPath = FileSys::join(m_folder, journalName());
    Journal journal{m_steps, {}};
    if (Status written = FileSys::writeFileAtomic(journalPath, journalBytes(journal)); !written)
        return written;
    // Settles the step as the files stand now that it failed: back to the
    // start, unless the book file got its new content after all.
    const auto fail = [&](const Status &failure) {
        bool forward = false;
        const Status settled = settle(m_folder, journal, forward);
        if (!settled)
            return Status::failure(failure.message() + QLatin1Char(' ') + settled.message());
        return forward ? settled : failure;
    };
    // The journal's name on the disk before any file moves: a power cut
    // must never find files moved and no journal that tells how.
    if (Status synced = FileSys::syncFolder(m_folder); !synced)
        return fail(synced);

    for (const auto &[from, to] : std::as_const(m_steps)) {
        if (Status moved = FileSys::renameNoReplace(FileSys::join(m_folder, from),
                                                    FileSys::join(m_folder, to));
            !moved)
            return fail(moved);
    }
    if (Status synced = syncFoldersOf(m_folder, sourcesOf(m_steps)); !synced)
        return fail(synced);
    if (!bookFiles) {
        // Only the journal's removal makes such a step final: while it is
        // there, a repair undoes the step, so one that cannot be removed
        // undoes it here too.
        if (Status removed = removeJournal(m_folder); !removed)
            return fail(removed);
        dropParked(m_folder, journal);
        return Status::success();
    }
    Files files;
    if (Status made = bookFiles(files); !made)
        return fail(made);
    if (files.isEmpty())
        return fail(Status::failure(QStringLiteral("The step names no book file to write.")));
    for (const auto &[path, bytes] : std::as_const(files)) {
        if (!isBookPath(m_folder, path))
            return fail(Status::failure(
                QStringLiteral("%1 is no file of the book folder %2.").arg(path, m_folder)));
    }
    // From here on a crash finishes the step: the journal holds all it needs.
    journal.files = files;
    if (Status written = FileSys::writeFileAtomic(journalPath, journalBytes(journal)); !written) {
        journal.files.clear();
        return fail(written);
    }
    // Its new content on the disk before the book file has its own.
    if (Status synced = FileSys::syncFolder(m_folder); !synced)
        return fail(synced);
    Files inPlace;
    for (const auto &[path, bytes] : std::as_const(files))
        inPlace.append({FileSys::join(m_folder, path), bytes});
    if (Status written = FileSys::writeFilesTogether(inPlace); !written)
        return fail(written);
    if (Status synced = syncFoldersOf(m_folder, pathsOf(files)); !synced)
        return fail(synced);
    // The change stands. A journal that cannot be removed now keeps the
    // book from being written over until a repair, which finds the book
    // file as written here, finishes it; its parked files stay till then.
    if (removeJournal(m_folder))
        dropParked(m_folder, journal);
    return Status::success();
}

Status clsFileMoves::run()
{
    return run(std::function<Status(Files &)>());
}

Status clsFileMoves::repair(const QString &bookFolder)
{
    const QString journalPath = FileSys::join(bookFolder, journalName());
    const QStringList folders = workFolders(bookFolder);
    if (!FileSys::entryExists(journalPath) && !holdsLeftovers(folders))
        return Status::success();

    const QMutexLocker guard(&stepsGuard());
    if (stepsUnderWay().contains(FileSys::folderKey(bookFolder)))
        return Status::success();
    // Held by another process: it is at work in the book (its temporary
    // files are in use, its step under way). A folder that takes no lock
    // file takes no repair either.
    BookLock probe;
    if (!probe.lock(bookFolder) && !BookLock::heldByThisProcess(bookFolder))
        return Status::success();
    if (FileSys::entryExists(journalPath)) {
        Journal journal;
        Status status = readJournal(bookFolder, journal);
        bool forward = false;
        if (status)
            status = settle(bookFolder, journal, forward);
        // Parked files may be all that is left of a page's pictures.
        if (!status)
            return status;
    }
    for (const QString &folder : folders)
        FileSys::removeLeftovers(folder);
    return Status::success();
}

} // namespace qfm
