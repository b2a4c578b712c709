#pragma once

#include "platform/base/Status.h"
#include "platform/fs/PendingFile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qfm::pdf {

class PdfDocument;
struct PageData;
struct TextAreaData;
struct PictureData;

/// A text drawn by the document on its pages: a running label of the
/// repeated-content area, or a caption label of one page. Its settings may
/// change until the document is saved.
class PdfLabel {
public:
    /// Six hexadecimal digits, red, green and blue ("808080"); black when
    /// empty or not a colour.
    QString textColor;
    /// Number labels: how many leading pages are front matter (a title
    /// page). They carry no number label and are counted neither in the
    /// page numbers nor in the total; the page after them is page 1.
    int PageTotalOffset = 0;
    /// Number labels: added to every page number and to the total shown.
    int PageOffset = 0;

private:
    friend class PdfDocument;
    friend class PdfLabelLayer;
    friend class PdfPage;
    QString m_text;
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    bool m_numbering = false;
};

/// The repeated-content area: labels drawn on every page of the document
/// at fixed positions (page coordinates, margins not applied).
class PdfLabelLayer {
public:
    /// A label whose text has "%%CP%%" replaced by the page's number and
    /// "%%TP%%" by the number of pages (see `PdfLabel`'s offsets). Pages
    /// within the front matter get no number label.
    PdfLabel &AddPageNumberingLabel(const QString &text, int x, int y, int width, int height);
    /// A label drawn as it is on every page.
    PdfLabel &AddLabel(const QString &text, int x, int y, int width, int height);

private:
    friend class PdfDocument;
    std::vector<std::unique_ptr<PdfLabel>> m_labels;
};

/// An entry of the document's outline (bookmarks). Entries made with a page
/// number lead to where that page begins.
class PdfOutlineEntry {
public:
    /// Six hexadecimal digits; empty for the viewer's default colour.
    QString color;
    /// Bit 1 italic, bit 2 bold (3: bold italic).
    int style = 0;
    /// Whether the entry's children show when the document opens.
    bool IsExpanded = true;

    /// A child entry leading to page `page` (1 is the first page made with
    /// `addPage`) at `x`, `y` on that page.
    PdfOutlineEntry &AddXYOutline(const QString &title, int page, double x, double y);

private:
    friend class PdfDocument;
    friend class PdfFileUpdate;
    QString m_title;
    int m_page = 0; // 0: the entry leads nowhere
    double m_x = 0, m_y = 0;
    std::vector<std::unique_ptr<PdfOutlineEntry>> m_children;
};

/// A page named before it is made, as a contents page names the pages
/// after it: its number is written where the page really begins once the
/// document is laid out (see `PdfPage::addPageNumber`).
class PdfPageMark {
public:
    /// The page (1 is the first page made with `addPage`), given once it
    /// is made; 0 while it is not known.
    int page = 0;
};

/// A block of HTML text laid out in a box of a page (see `PdfPage::addTextArea`).
class PdfTextArea {
public:
    /// The space between two paragraphs, in points. Takes effect while the
    /// area is the last thing added to the document.
    void setParagraphSpacing(double points);
    /// The lower edge of the laid-out text, in the coordinates of the page
    /// on which the text ends (its top margin is 0); the area's own top when
    /// it holds no text.
    double bottom();

private:
    friend class PdfDocument;
    friend class PdfPage;
    PdfDocument *m_doc = nullptr;
    TextAreaData *m_data = nullptr;
};

/// A picture placed on a page (see `PdfPage::addPicture`). Its place and
/// size are in the coordinates of the page it ends up on.
class PdfPicture {
public:
    /// Shrinks the picture, keeping its proportions, until it fits into a
    /// box of `width` by `height`; a picture that fits already stays as it is.
    void SetBounds(double width, double height);
    double x();
    double y();
    double Width();
    double Height();
    /// The picture file's width in pixels.
    int pixelWidth() const;

private:
    friend class PdfDocument;
    friend class PdfPage;
    PdfDocument *m_doc = nullptr;
    PictureData *m_data = nullptr;
};

/// A page of the document as its maker sees it. Coordinates are points
/// from the page's margins, y downwards. Text areas and pictures that do
/// not fit below the things already on the page go on to a following page
/// of their own (same margins, no outline entry, numbered like any page),
/// so that nothing is cut off; later things then go onto that page too.
class PdfPage {
public:
    enum class Align { Left = 1, Centre = 2, Right = 3 };

    /// The left and the top margin, in points.
    void setLeftMargin(double points);
    void setTopMargin(double points);

    /// A text in a box: wrapped to its width, aligned, not cut at its
    /// height. `font` 7 is the sans-serif family (every code is, today).
    void addText(const QString &text, double x, double y, double width, double height, Align align,
                 int font, double size);
    /// The number of the page of the file on which the page of `mark`
    /// begins, following pages counted (where an outline entry to that
    /// page leads), in a box as `addText`. The number is found when the
    /// document is laid out, so the page may be made after this one;
    /// nothing is written for a mark whose page was never given.
    void addPageNumber(const PdfPageMark &mark, double x, double y, double width, double height,
                       Align align, int font, double size);
    /// A one-line caption of this page (drawn as is, wrapped at the page's
    /// edge).
    PdfLabel &addLabel(const QString &text, double x, double y, double width, double height);
    /// The page's HTML text (paragraphs, headings, lists, bold, italic,
    /// underline, links, line breaks) in a box, at `lineHeight` points per
    /// line of body text. Lines beyond the box or the page's body go on to
    /// following pages.
    PdfTextArea &addTextArea(const QString &html, double x, double y, double width, double height,
                             double lineHeight);
    /// A picture file (PNG or JPEG data, whatever its name) at `scale`
    /// percent, a pixel to a point. Fails when the file is neither or cannot
    /// be read. It is read when the page is drawn, within the process's
    /// memory budget, at no more than the page's resolution (JPEG data that
    /// a PDF file holds as it is goes in undecoded); a picture that would
    /// pass the budget fails the render, naming it.
    Status addPicture(const QString &file, double x, double y, double scale, PdfPicture *&picture);
    /// A rectangle outline in `lineColor`, `lineWidth` points wide; filled
    /// with `fillColor` when `filled`.
    void addRectangle(double x, double y, double width, double height, const QString &lineColor,
                      const QString &fillColor, double lineWidth, bool filled);

private:
    friend class PdfDocument;
    PdfDocument *m_doc = nullptr;
    PageData *m_data = nullptr;
};

/// A PDF document made page by page, on US Letter paper (612 by 792
/// points). The outline, link areas and the way a viewer opens the file
/// are appended once cairo has made it.
///
/// Running labels and page numbers need the number of pages of the file
/// before the first is drawn. A document is either made whole and written
/// in one go (`render`, `save`): every page is held until then; or, when
/// it is too long to hold, made twice by its maker, the same pages each
/// time: a counting pass (`startCounting`) lays each page out and keeps
/// only how many pages of the file it takes, and a writing pass
/// (`startWriting`, `finishWriting`) draws each page into the file as
/// soon as the next is made. Such a document holds one page at a time: a
/// page, its text areas and pictures take no more additions once the next
/// page is made, and their handles are gone then.
class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    static constexpr double PageWidth = 612;
    static constexpr double PageHeight = 792;
    /// Where the body of a page ends: running labels live below.
    static constexpr double BodyBottom = 690;

    // Document information.
    QString creator;
    QString author;
    QString title;
    QString keywords;
    QString subject;
    /// How a viewer opens the document: 2 shows the outline beside the
    /// pages; other values leave it to the viewer.
    int viewMode = 0;

    /// The repeated-content area.
    PdfLabelLayer &labels() { return m_labels; }
    /// A new page after the last one.
    PdfPage &addPage();
    /// Pages made with `addPage`.
    int pageCount() const { return int(m_pages.size()); }
    /// Pages in the file, following pages included.
    int physicalPageCount();

    /// A mark for a page that may not be made yet (see `PdfPageMark`).
    PdfPageMark &addPageMark();
    /// Gives `mark` its page. In the writing pass of a document made twice,
    /// a page other than the counting pass gave it fails the pass as pages
    /// that changed do (see `finishWriting`): the pages drawn before gave
    /// the counting pass's number.
    void setMarkPage(PdfPageMark &mark, int page);

    /// A top-level outline entry that leads nowhere.
    PdfOutlineEntry &addOutline(const QString &title);
    /// A top-level outline entry leading to a page.
    PdfOutlineEntry &AddXYOutline(const QString &title, int page, double x, double y);

    /// Asked between the pages of a render and while its file is written:
    /// true ends it early.
    using RenderStop = std::function<bool()>;

    /// Lays the document out and writes its file into `file` (open),
    /// streamed through the disk and never held in memory whole; on success
    /// `file` is complete, synced and closed, ready for its rename into
    /// place, which is the caller's. A render that fails or is `stopped`
    /// (asked between pages and while the file is written) leaves no
    /// temporary file once `file` is dropped, and the target as it was. The
    /// document may be rendered on another thread than the one that made
    /// it, provided nothing else touches it meanwhile.
    Status render(FileSys::PendingFile &file, const RenderStop &stopped = {});
    /// The last render failed in writing its file (the disk, not the
    /// document): its failure is the system's description of the write.
    bool fileFailed() const { return m_fileFailed; }
    /// Writes the file atomically: a failed save leaves an earlier file as
    /// it was.
    Status save(const QString &path);

    /// Begins the counting pass of a document made twice; before its first
    /// page.
    void startCounting();
    /// Ends the counting pass and begins the writing pass, whose pages go
    /// into `file` (open) as `render` writes them, `stopped` asked before
    /// each. The counting pass's outline is dropped (the writing pass makes
    /// it again); marks keep their pages, the labels and document
    /// information stay. The writing pass's first failure (a picture that
    /// does not read, the disk, a stop) ends its drawing: see
    /// `writeStatus`.
    Status startWriting(FileSys::PendingFile &file, const RenderStop &stopped = {});
    /// The writing pass's first failure so far; success while there is none.
    Status writeStatus() const;
    /// Ends the writing pass: the outline, and `file` complete, synced and
    /// closed as after `render`. Fails, as `render` does, with the first
    /// failure of the pass, or when its pages took other pages of the file
    /// than the counting pass found or a mark got another page (a book
    /// changed meanwhile). May run on
    /// another thread than the pages were made on, provided nothing else
    /// touches the document meanwhile.
    Status finishWriting();
    /// Ends a writing pass that will not be finished, if one runs: what it
    /// holds is let go and its file is left for the caller to drop. Takes
    /// as long as cairo takes to finish what it drew (writing it nowhere);
    /// may run on another thread as `finishWriting` may.
    void abandonWriting();

  private:
    friend class PdfPage;
    friend class PdfTextArea;
    friend class PdfPicture;
    struct Impl;
    struct Writer;
    enum class Pass { Whole, Counting, Writing };

    /// Lays out what was added last and may still change (a text area, a
    /// picture).
    void settle();
    /// The last page is complete: counted or drawn and forgotten, in a
    /// document made twice.
    void finishPage();
    Status openWriter(FileSys::PendingFile &file, const RenderStop &stopped,
                      std::vector<int> firstSheet, int sheets);
    Status drawPage(const PageData &page);
    Status closeWriter();
    /// Appends the outline, the link areas and the way a viewer opens the
    /// file to cairo's finished file, as an incremental update, when there
    /// are any (see `PdfFileUpdate`).
    Status appendUpdate();
    Status fileFailure(const Status &status);
    Status cairoFailure(int status);
    static Status changedPages();

    std::unique_ptr<Impl> m_impl;
    PdfLabelLayer m_labels;
    std::vector<std::unique_ptr<PdfPage>> m_pages;
    PdfOutlineEntry m_outlineRoot;
    bool m_fileFailed = false;
};

} // namespace qfm::pdf
