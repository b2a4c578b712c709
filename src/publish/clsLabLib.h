#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qfm {

struct AppState;

/// The files a shelf's contents consist of in `shelf`: `qframe_urls.js`,
/// `qframetoc.xml` and the page each of its "toc_" templates makes when it
/// runs (`TemplatePagesOfRun`). The shelf has its contents when all are
/// there: `qframetoc.xml` is written before the templates run, so a
/// rebuild cut short or a template that failed leaves it without some of
/// its pages.
QStringList ShelfContentsFiles(const QString &shelf);

/// What `clsLabLib::MakeXMLTOC` did.
struct TocResult {
    /// The contents' own steps: walking the shelf, reading the books' texts,
    /// writing `qframe_urls.js` and `qframetoc.xml`, giving the shelf its
    /// templates. A failure here has not been shown (the caller reports it
    /// with its own words), and no pages were made after it.
    Status files;
    /// The page generator's runs; their failures have been shown already.
    Status pages;
    /// Stopped before anything was written: the shelf keeps the contents
    /// it had, every file of them.
    bool stopped = false;

    bool ok() const { return files.ok() && pages.ok(); }
};

/// One bookshelf for the length of one shelf command: its folder, its
/// display name and the words its search ignores, and the builder of its
/// table of contents. Lives in the publishing layer because the contents
/// end in the page generator.
class clsLabLib {
  public:
    explicit clsLabLib(AppState &app);

    /// The shelf folder, always ending with "/" (empty until one is set).
    const QString &TopDir() const { return m_topDir; }
    /// Sets the shelf folder, appending "/" when it does not end with one.
    /// An empty folder stays empty: it must never turn into the root folder.
    void setTopDir(const QString &folder);

    QString LibName;    ///< the shelf's display name
    QString noiseWords; ///< words the shelf search ignores, separated by blanks

    // Shelf fields the bookshelf options dialog hands over; nothing here
    // reads them.
    QString copyright;
    QString copyrightOwner;
    QString author;

    /// Rebuilds the shelf's table of contents: writes `qframe_urls.js`
    /// (UTF-16 little-endian with its byte-order mark, see
    /// `BuildUrlsScript`) and `qframetoc.xml` (see `BuildShelfContents`)
    /// into the shelf folder, each replaced whole and atomically, then runs
    /// the page generator over `qframetoc.xml` with the shelf's "toc_"
    /// templates (the credit line empty) and over `options.xml` with its
    /// "opt_" templates. A failed generator run does not keep the other
    /// from running. Keeps nothing between calls, so one object may build
    /// several shelves in turn. `stopped` is asked before each book is read
    /// and once more before the first file is written, never after: a stop
    /// leaves the contents the shelf had, all of them, and once the writes
    /// have begun they all end.
    TocResult MakeXMLTOC(const std::function<bool()> &stopped = {});

  private:
    AppState &m_app;
    QString m_topDir;
};

} // namespace qfm
