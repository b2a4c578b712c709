#include "publish/PublishBook.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "core/BookLock.h"
#include "core/Procedures.h"
#include "platform/base/CommandWait.h"
#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"
#include "platform/fs/Leftovers.h"
#include "platform/text/CharsetConverter.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/FeedbackForm.h"
#include "publish/ShelfContents.h"
#include "publish/ShelfOptions.h"
#include "publish/SupportFiles.h"
#include "publish/XSLTTransform.h"

#include <QFileInfo>
#include <QStringList>

namespace qfm {

namespace {

const QString kFinal = QStringLiteral("final");
const QString kBookFile = QStringLiteral("qframe.xml");

/// Mark-up text for an attribute in single or double quotes.
QString escapedAttribute(const QString &value)
{
    return value.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

/// The feedback form of the book, or an empty text when the shelf shows
/// none.
Status feedbackText(const clsLab &book, const IShelfOptions &options, QString &feedback)
{
    feedback.clear();
    const QString shelf = book.TopDir;
    const ShelfOptionValue option = options.value(shelf, QStringLiteral("feedback"));
    const std::optional<bool> wanted = option.toBool();
    if (!wanted)
        return Status::failure(QStringLiteral("The bookshelf option feedback holds \"%1\", which "
                                              "is neither a truth value nor a number.")
                                   .arg(option.toText()));
    const QString form = FileSys::resolveName(shelf, QStringLiteral("feedback.htm"));
    if (!*wanted || !QFileInfo(form).isFile())
        return Status::success();

    QString formText;
    if (Status read = CharsetConverter::readTextFile(form, formText); !read)
        return read;
    const FeedbackFormValues values{options.GetShelfOption(shelf, QStringLiteral("bookshelfName")),
                                    book.LabType, book.LabCategory, book.LabName};
    feedback = FeedbackFormText(formText, values);
    return Status::success();
}

} // namespace

QString CreditLine(const AppState &app)
{
    if (!app.settings.QFMNoticeFlag)
        return QStringLiteral("<div class='cp'></div>");
    const QString site = app.settings.siteURL.isEmpty() ? defaultSiteURL() : app.settings.siteURL;
    return QStringLiteral("<div class='cp'>Created with <a class='cpa' href='") +
           escapedAttribute(site) + QStringLiteral("' target='_top'>") +
           app.AppName.toHtmlEscaped() + QStringLiteral("</a></div>");
}

Status WriteLab2(AppState &app, clsLab &book, TemplateCache *templates, PageStop *stop,
                 QStringList *made, const std::function<Status()> &beforeWriting)
{
    if (stop && stop->requested && stop->requested()) {
        stop->stopped = true;
        return Status::success();
    }
    const auto fail = [&app](const Status &status) {
        app.reporter->show(QStringLiteral("WriteLab Error: ") + status.message(),
                           MessageReporter::Kind::Error);
        return status;
    };

    const QString shelf = book.TopDir;
    if (!QFileInfo(shelf).isDir())
        return fail(
            Status::failure(QStringLiteral("The bookshelf folder %1 does not exist.").arg(shelf)));
    if (Status copied = CopyTemplateFiles(app, shelf); !copied)
        return fail(copied);

    // The book file's failure has been shown; the pages are still made,
    // from the book file as it was. A run that may stop the book writes
    // the book file with its pages, so that a stopped book is left as it
    // was; the pages are then made from the book file as it will be, and
    // are not written when it cannot be.
    QStringList shown;
    clsLab::BookFiles bookFiles;
    const auto writeBookFiles = [&] {
        const Status written = stop ? book.writeBookFiles(bookFiles) : book.LabToXMLFile();
        if (written && made)
            made->append(kBookFile);
        return written;
    };
    bool bookFilesMade = false;
    if (!stop) {
        if (const Status written = writeBookFiles(); !written)
            shown.append(written.message());
    } else if (const Status prepared = book.prepareBookFiles(bookFiles); !prepared)
        shown.append(prepared.message());
    else
        bookFilesMade = true;

    yieldInCommand();
    const QString folder = book.labPath();
    const bool deeper = FileSys::lastComponent(folder) == kFinal;
    const bool final = book.Version == kFinal;
    const QString pages = final ? folder + kFinal + QLatin1Char('/') : folder;
    const auto copySupportFiles = [&]() -> Status {
        if (Status copied = CopySupportFiles(shelf, folder, deeper, final ? nullptr : made);
            !copied)
            return copied;
        if (!final)
            return Status::success();
        // The final copy's pages lie one folder deeper than the book's and
        // link the support files beside them, so those get the deeper
        // paths there.
        QString finalFolder;
        if (Status folderMade = FileSys::folderForWriting(folder, kFinal, finalFolder); !folderMade)
            return folderMade;
        return CopySupportFiles(shelf, pages, true, made);
    };
    // The support files go in before the pages. A run that may stop the
    // book copies them once the pages are made, so that a stopped book is
    // left as it was.
    if (!stop) {
        if (Status copied = copySupportFiles(); !copied)
            return fail(copied);
    }

    QString feedback;
    const ShelfOptionsSnapshot ownOptions;
    if (Status prepared =
            feedbackText(book, templates ? templates->options() : ownOptions, feedback);
        !prepared)
        return fail(prepared);

    Status supportCopied;
    QStringList written;
    const XSLTTransformArgs args{.xmlFileName = kBookFile,
                                 .templateFolder = shelf,
                                 .templatePrefix = QStringLiteral("qfx_"),
                                 .xmlFolder = pages,
                                 .outputFolder = pages,
                                 .webMode = final ? kFinal : QString(),
                                 .creditLine = CreditLine(app),
                                 .pagePerFileElement = true,
                                 .feedback = feedback,
                                 .templates = templates,
                                 .writtenPages = &written,
                                 .stop = stop,
                                 .sourceText =
                                     bookFilesMade ? bookFiles.files.first().second : QByteArray(),
                                 .beforeWriting = stop ? std::function<Status()>([&] {
                                     if (beforeWriting) {
                                         if (Status ready = beforeWriting(); !ready)
                                             return ready;
                                     }
                                     if (bookFilesMade) {
                                         if (Status written = writeBookFiles(); !written)
                                             return written;
                                     }
                                     supportCopied = copySupportFiles();
                                     return supportCopied;
                                 })
                                                       : std::function<Status()>()};
    const Status generated = XSLTTransform(app, args);
    if (stop && stop->stopped)
        return Status::success();
    if (!supportCopied)
        return fail(supportCopied);
    if (!generated)
        shown.append(generated.message());
    if (made)
        made->append(written);

    // The contents show the time of the book's first page as the date of
    // its last publish. The generator leaves a page that holds the same
    // bytes as it was, with its old time, so the page is dated here.
    const QString datePage = FileSys::resolveName(pages, BookDatePage());
    if (written.contains(FileSys::lastComponent(datePage))) {
        if (Status dated = FileSys::setModifiedNow(datePage); !dated)
            shown.append(fail(dated).message());
    }

    return shown.isEmpty() ? Status::success() : Status::failure(shown.join(QLatin1Char('\n')));
}

Status CopyFinal(AppState &app, const clsLab &book, const QStringList &remade)
{
    const auto fail = [&app](const Status &status) {
        app.reporter->show(QStringLiteral("CopyFinal Error: ") + status.message(),
                           MessageReporter::Kind::Error);
        return status;
    };

    const QString folder = book.labPath();
    if (!QFileInfo(folder).isDir())
        return fail(
            Status::failure(QStringLiteral("The book folder %1 does not exist.").arg(folder)));
    const QStringList names = FileSys::fileNames(folder);

    // The pages and the book file of a final book go to "final"; a folder
    // made as "Final" elsewhere is the same folder.
    QString target;
    if (Status made = FileSys::folderForWriting(
            folder, FileSys::lastComponent(FileSys::resolveName(folder, kFinal)), target);
        !made)
        return fail(made);
    for (const QString &name : names) {
        // The lock file stands for whoever works on the book (the run that
        // makes this copy): a copy of it would say that somebody holds the
        // final copy as long as that process lives. A writer's file is no
        // content either.
        if (name == BookLock::fileName() || FileSys::isWriterName(name) || remade.contains(name))
            continue;
        // A copy made again and again is mostly the same: the files that
        // hold the same bytes keep their time.
        if (Status copied = FileSys::copyFile(FileSys::join(folder, name),
                                              FileSys::join(target, name), true,
                                              FileSys::Unchanged::Keep);
            !copied)
            return fail(copied);
    }
    return Status::success();
}

} // namespace qfm
