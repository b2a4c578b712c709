#include "publish/RegenerateShelf.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/Procedures.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"
#include "publish/IProgressWindow.h"
#include "publish/PublishBook.h"
#include "publish/ShelfOptions.h"
#include "publish/ShelfOptionsReader.h"
#include "publish/XSLTTransform.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace qfm {

namespace {

using Kind = MessageReporter::Kind;

const QString kBookFile = QStringLiteral("qframe.xml");

bool isSupportFolder(const QString &name)
{
    return name.startsWith(QLatin1Char('_'));
}

void collectBooks(const QString &folder, int depth, int bookDepth, QStringList &books)
{
    for (const QString &name : FileSys::subfolderNames(folder)) {
        if (isSupportFolder(name))
            continue;
        const QString path = FileSys::join(folder, name);
        if (depth < bookDepth) {
            collectBooks(path, depth + 1, bookDepth, books);
        } else if (QFileInfo(FileSys::resolveName(path, kBookFile)).isFile()) {
            books.append(path);
        }
    }
}

/// The same folder, whatever the spelling of the path.
bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

/// One regeneration run.
class Regeneration {
public:
    Regeneration(AppState &app, const RegenerateShelfArgs &args) : m_app(app), m_args(args) {}

    RegenerateShelfResult run();

private:
    bool regenerateBook(const QString &folder);
    void step();
    void showFailure(const Status &status)
    {
        m_app.reporter->show(QStringLiteral("Error in Convert: ") + status.message(), Kind::Error);
    }

    AppState &m_app;
    const RegenerateShelfArgs &m_args;
    IProgressWindow *m_progress = nullptr;
    TemplateCache m_templates;
    const ShelfOptionsReader m_shelfOptions;
};

RegenerateShelfResult Regeneration::run()
{
    RegenerateShelfResult result;
    m_progress = m_args.progress;
    const QString &folder = m_args.folder;

    // Before the question, as the caption tells whether PDFs are made.
    // A text that is no truth value leaves the flag as the caller set it.
    if (GetShelfOption(folder, QStringLiteral("bookPDFs")).toBool().value_or(false))
        m_app.MakePDFs = true;

    if (!m_app.reporter->askYesNo(m_app.LangTexts.formatLangText(QStringLiteral("3130"), m_args.name)))
        return result;
    if (folder.trimmed().isEmpty()) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3131")), Kind::Warning);
        return result;
    }
    if (isWebAddress(folder.trimmed())) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("3132")), Kind::Warning);
        return result;
    }
    if (!QFileInfo(folder).isDir()) {
        m_app.reporter->show(QStringLiteral("Error in Convert: ") +
                                 QStringLiteral("The bookshelf folder %1 does not exist.").arg(folder),
                             Kind::Error);
        return result;
    }
    const auto operation = m_app.cancel.begin();
    if (!operation) {
        m_app.reporter->show(m_app.GetLangText(QStringLiteral("opbusy")), Kind::Warning);
        return result;
    }
    result.ran = true;

    if (m_progress) {
        QString caption = m_app.GetLangText(QStringLiteral("3133"));
        if (m_app.MakePDFs)
            caption += QStringLiteral(" + PDF");
        m_progress->showProgress(caption);
        m_progress->setStatus(m_app.GetLangText(QStringLiteral("3134")));
    }
    const QStringList books = ShelfBookFolders(folder, m_args.bookDepth);
    // With nothing to count the bar keeps the range it had.
    if (m_progress && !books.isEmpty())
        m_progress->setMaximum(int(books.size()));

    for (const QString &book : books) {
        if (regenerateBook(book))
            ++result.booksDone;
        else
            ++result.booksFailed;
        step();
        QCoreApplication::processEvents();
        if (m_app.cancel.CancelFlag()) {
            result.cancelled = true;
            if (m_progress)
                m_progress->closeProgress();
            return result;
        }
    }

    if (m_progress) {
        QString text = m_app.GetLangText(QStringLiteral("3136"));
        if (result.booksFailed > 0)
            text = m_app.LangTexts.formatLangText(QStringLiteral("rgfail"),
                                                  QString::number(result.booksFailed));
        m_progress->setStatus(text);
        m_progress->finish();
    }
    return result;
}

void Regeneration::step()
{
    if (m_progress && m_progress->value() < m_progress->maximum())
        m_progress->setValue(m_progress->value() + 1);
}

bool Regeneration::regenerateBook(const QString &folder)
{
    clsLab book(m_app, &m_shelfOptions);
    if (m_progress)
        m_progress->setStatus(m_app.GetLangText(QStringLiteral("3135")) + QLatin1Char(' ') +
                              FileSys::lastComponent(folder));
    // The shelf that holds the book: the run's folder, or for a template
    // library (books a level deeper) the template's folder below it. Below
    // its shelf a book may itself be called "final".
    QString shelf = m_args.folder;
    const QStringList below =
        FileSys::components(folder).mid(FileSys::components(m_args.folder).size());
    for (qsizetype level = 0; level < m_args.bookDepth - 4 && level < below.size(); ++level)
        shelf = FileSys::join(shelf, below.at(level));
    QString path = folder;
    if (!book.SetLabelsByTag(path, shelf))
        return false;
    // Only "Books" and "Labs" format folders name the book's folder again;
    // anything else would be published somewhere else.
    if (!sameFolder(book.labPath(), folder)) {
        showFailure(Status::failure(
            QStringLiteral("%1 lies in a format folder other than Books or Labs.").arg(folder)));
        return false;
    }
    if (m_app.RegenPictures) {
        if (const Status pictures = book.regenResizePics(); !pictures) {
            showFailure(pictures);
            return false;
        }
    }
    // A book file that does not read is never written over with an empty
    // book; its message has been shown.
    if (!book.ReadLab())
        return false;
    QCoreApplication::processEvents();

    bool ok = WriteLab2(m_app, book, &m_templates).ok();
    if (QFileInfo(FileSys::resolveName(folder, QStringLiteral("final"))).isDir()) {
        if (CopyFinal(m_app, book)) {
            book.Version = QStringLiteral("final");
            ok = WriteLab2(m_app, book, &m_templates).ok() && ok;
        } else {
            ok = false;
        }
    }
    if (m_app.MakePDFs && m_args.makeBookPdf)
        ok = m_args.makeBookPdf(book).ok() && ok;
    if (const Status copied = CopyHighresPictures(book.TopDir, book.labPath()); !copied) {
        showFailure(copied);
        ok = false;
    }
    return ok;
}

} // namespace

QStringList ShelfBookFolders(const QString &shelf, int bookDepth)
{
    QStringList books;
    if (!shelf.isEmpty() && QFileInfo(shelf).isDir())
        collectBooks(shelf, 1, bookDepth, books);
    return books;
}

RegenerateShelfResult RegenerateShelf(AppState &app, const RegenerateShelfArgs &args)
{
    return Regeneration(app, args).run();
}

Status CopyHighresPictures(const QString &shelfFolder, const QString &bookFolder)
{
    const ShelfOptionValue option = GetShelfOption(shelfFolder, QStringLiteral("saveHighRes"));
    const std::optional<bool> keep = option.toBool();
    if (!keep)
        return Status::failure(QStringLiteral("The bookshelf option saveHighRes holds \"%1\", which "
                                              "is neither a truth value nor a number.")
                                   .arg(option.toText()));
    if (!*keep)
        return Status::success();
    QString highres = FileSys::resolveName(bookFolder, QStringLiteral("highres"));
    if (Status made = EnsureFolder(highres); !made)
        return made;
    for (const QString &name : FileSys::fileNames(bookFolder)) {
        if (!name.contains(QLatin1String(".png")))
            continue;
        const QString target = FileSys::join(highres, name);
        if (FileSys::existsIgnoringCase(target))
            continue;
        if (Status copied = FileSys::copyFile(FileSys::join(bookFolder, name), target, false);
            !copied)
            return copied;
    }
    return Status::success();
}

} // namespace qfm
