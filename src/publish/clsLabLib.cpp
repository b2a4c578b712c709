/*
 * Builds a bookshelf's table of contents in two phases: the shelf and its books are read into
 * memory first (`BuildShelfContents`, `BuildUrlsScript`), and only then are `qframe_urls.js` and
 * `qframetoc.xml` written, the templates copied and the page generator run twice. A stop is
 * honoured only while reading. `result.files` keeps the first failing file step; `result.pages`
 * keeps the generator failures.
 */
#include "publish/clsLabLib.h"

#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"
#include "publish/CopyTemplateFiles.h"
#include "publish/ShelfContents.h"
#include "publish/ShelfOptions.h"
#include "publish/XSLTTransform.h"

#include <QStringList>

namespace qfm {

QStringList ShelfContentsFiles(const QString &shelf)
{
    // The two fixed files come first, then the pages the "toc_" templates make over
    // `qframetoc.xml`.
    return QStringList{QStringLiteral("qframe_urls.js"), QStringLiteral("qframetoc.xml")} +
           TemplatePagesOfRun(shelf, QStringLiteral("toc_"), QStringLiteral("qframetoc.xml"));
}

clsLabLib::clsLabLib(AppState &app) : m_app(app) {}

void clsLabLib::setTopDir(const QString &folder)
{
    m_topDir = folder;
    // An empty folder is left empty, so it never becomes "/", the root folder.
    if (!m_topDir.isEmpty() && !m_topDir.endsWith(QLatin1Char('/')))
        m_topDir += QLatin1Char('/');
}

TocResult clsLabLib::MakeXMLTOC(const std::function<bool()> &stopped)
{
    TocResult result;
    // Nothing is read without a folder; `pages` stays at its default.
    if (m_topDir.isEmpty()) {
        result.files = Status::failure(QStringLiteral("No bookshelf folder was given."));
        return result;
    }

    XmlDocument toc;
    QList<ShelfBook> books;
    QString script;
    // Everything is read before anything is written, so that a stop leaves
    // the shelf the contents it had, not some files of each.
    const auto stop = [&] {
        // A missing callback never stops. A stop is recorded in `result.stopped` before the step
        // is told to end.
        if (!stopped || !stopped())
            return false;
        result.stopped = true;
        return true;
    };
    // Each step's status goes into `result.files`, and the first failure returns it with `pages`
    // left at its default.
    if (!(result.files = BuildShelfContents(m_topDir, LibName, toc, books, stop)))
        return result;
    if (!(result.files = BuildUrlsScript(books, noiseWords, script, stop)))
        return result;
    // The last check: from here on every write runs.
    if (stop()) {
        result.files = ShelfContentsStopped();
        return result;
    }
    // The script is written before `qframetoc.xml`, so if that second write fails, the new script
    // stays.
    if (!(result.files = FileSys::writeUtf16LeWithBom(
              FileSys::join(m_topDir, QStringLiteral("qframe_urls.js")), script)))
        return result;
    if (!(result.files = toc.save(FileSys::join(m_topDir, QStringLiteral("qframetoc.xml")),
                                  XmlDocument::Declaration::VersionOnly)))
        return result;
    // The generator would give the shelf its templates too, but would not
    // report a failure; here it is the caller's to report.
    if (!(result.files = CopyTemplateFiles(m_app, m_topDir)))
        return result;

    // Only the contents run gets a credit line.
    const XSLTTransformArgs contents{.xmlFileName = QStringLiteral("qframetoc.xml"),
                                     .templateFolder = m_topDir,
                                     .templatePrefix = QStringLiteral("toc_"),
                                     .xmlFolder = m_topDir,
                                     .outputFolder = m_topDir,
                                     .webMode = QString(),
                                     .creditLine = QStringLiteral("<div class='cp'></div>"),
                                     .pagePerFileElement = false,
                                     .feedback = QString()};
    const XSLTTransformArgs options{.xmlFileName = shelfOptionsFileName(),
                                    .templateFolder = m_topDir,
                                    .templatePrefix = QStringLiteral("opt_"),
                                    .xmlFolder = m_topDir,
                                    .outputFolder = m_topDir,
                                    .webMode = QString(),
                                    .creditLine = QString(),
                                    .pagePerFileElement = false,
                                    .feedback = QString()};
    QStringList failures;
    // Both runs are always tried. Two failures with messages "A" and "B" give `pages` the message
    // "A\nB".
    for (const XSLTTransformArgs &run : {contents, options}) {
        if (const Status status = XSLTTransform(m_app, run); !status)
            failures.append(status.message());
    }
    if (!failures.isEmpty())
        result.pages = Status::failure(failures.join(QLatin1Char('\n')));
    return result;
}

} // namespace qfm
