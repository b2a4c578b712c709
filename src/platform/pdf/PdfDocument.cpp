/*
 * Lays out and writes a PDF with pango and cairo. Page calls record drawing operations in page
 * coordinates on the sheets of a PageData. A text area or picture is only recorded as pending;
 * settle(), which most calls run first, places it and opens new sheets when it reaches the body
 * bottom. render() draws every held page at once through openWriter, drawPage and closeWriter. In
 * two passes, startCounting makes finishPage record and free each page's sheets, startWriting
 * turns those counts into first-sheet numbers, and each later page is checked against its count
 * and drawn, until finishWriting closes the file.
 */
#include "platform/pdf/PdfDocument.h"

#include "platform/fs/PendingFile.h"
#include "platform/pdf/HtmlText.h"
#include "platform/pdf/PdfColor.h"
#include "platform/pdf/PdfFileUpdate.h"
#include "platform/pdf/PdfPictures.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <list>
#include <variant>

namespace qfm::pdf {

namespace {

// Used for every layout. At the 72 dpi set in Impl, all sizes here are points.
constexpr const char *kFontFamily = "DejaVu Sans";
constexpr double kBodyFontSize = 12;
constexpr double kLabelFontSize = 9;
// The indent for each list level: an item of depth 2 starts 36 points in and wraps 36 points
// narrower.
constexpr double kListIndent = 18;
// Indexed by heading level minus one, from h1 at 24 points to h6 at 11.
constexpr double kHeadingSizes[] = {24, 20, 16, 14, 12, 11};

// The layout is shared because a text area split over several sheets draws the same layout from
// one TextOp per sheet.
struct LayoutUnref {
    void operator()(PangoLayout *layout) const { g_object_unref(layout); }
};
using Layout = std::shared_ptr<PangoLayout>;

struct CairoSurfaceFree {
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceFree>;

struct CairoFree {
    void operator()(cairo_t *cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;

struct AttrListFree {
    void operator()(PangoAttrList *list) const { pango_attr_list_unref(list); }
};

struct FontDescriptionFree {
    void operator()(PangoFontDescription *desc) const { pango_font_description_free(desc); }
};

// A run of lines of one layout, drawn with the top of its first line at `y`.
struct TextOp {
    Layout layout;
    double x = 0, y = 0;
    // Lines from firstLine to firstLine + lineCount − 1 are drawn; -1 draws the whole layout at
    // once.
    int firstLine = 0;
    int lineCount = -1; // every line
    Rgb color;
    const PdfLabel *label = nullptr; // colour read from the label when drawn
};

struct ImageOp {
    // Only the path is stored; the picture is loaded when its sheet is drawn.
    QString file;
    double x = 0, y = 0, width = 0, height = 0;
};

struct RectOp {
    double x = 0, y = 0, width = 0, height = 0;
    Rgb line, fill;
    double lineWidth = 1;
    bool filled = false;
};

// The number of the sheet on which a page begins, known only when the
// document is laid out.
struct PageNumberOp {
    // The target's first sheet is looked up from the mark's page at draw time, so the mark may be
    // set after this op is recorded.
    const PdfPageMark *mark = nullptr;
    double x = 0, y = 0, width = 0, size = 0;
    PdfPage::Align align = PdfPage::Align::Left;
};

using Op = std::variant<TextOp, ImageOp, RectOp, PageNumberOp>;

// One page of the file.
struct Sheet {
    std::vector<Op> ops;
    // Link areas in page coordinates. The writer collects them together with the sheet's number.
    std::vector<LinkOp> links;
};

} // namespace

struct TextAreaData {
    PageData *page = nullptr;
    // Kept until settle lays the area out, then cleared.
    QString html;
    double x = 0, y = 0, width = 0, height = 0;
    // An absolute line height for body text; 0 keeps the font's own.
    double lineHeight = 0;
    double spacing = 0;
    // Set by settle; once it is set, setParagraphSpacing has no effect.
    bool laidOut = false;
    // The bottom of the last line, measured from the page top of the sheet where the area ended.
    double bottom = 0;
};

struct PictureData {
    PageData *page = nullptr;
    QString file;
    int pixelWidth = 0;
    double x = 0, y = 0, width = 0, height = 0; // page coordinates once placed
    bool placed = false;
    Sheet *sheet = nullptr; // where it was placed
    // An index rather than a pointer, because later ops can grow the vector and move its elements.
    // SetBounds uses it to resize the placed op.
    size_t opIndex = 0;
};

// One page as its maker sees it: one sheet, and more when its content
// went on to following sheets. It owns what was added to it, so that a
// document that forgets its finished pages forgets all of them.
struct PageData {
    // Added to every position a PdfPage call is given. They are read when the call runs, or when
    // settle runs for areas and pictures.
    double left = 0, top = 0;
    // Never empty: addPage creates the first sheet.
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::vector<std::unique_ptr<PdfLabel>> captions;
    std::vector<std::unique_ptr<TextAreaData>> areaData;
    std::vector<std::unique_ptr<PdfTextArea>> areas;
    std::vector<std::unique_ptr<PictureData>> pictureData;
    std::vector<std::unique_ptr<PdfPicture>> pictures;
    /// The lowest point of what the last sheet holds (page coordinates).
    double filledTo = 0;

    Sheet &lastSheet() { return *sheets.back(); }
    // A new sheet starts empty, so filledTo starts again from 0.
    Sheet &newSheet()
    {
        sheets.push_back(std::make_unique<Sheet>());
        filledTo = 0;
        return *sheets.back();
    }
};

struct PdfDocument::Impl {
    PangoContext *context = nullptr;
    std::vector<std::unique_ptr<PageData>> pages; // null once forgotten
    std::vector<std::unique_ptr<PdfPageMark>> marks;
    // At most one text area and one picture wait for settle. Every add call settles first, so an
    // earlier one is always placed before a later one.
    TextAreaData *pendingArea = nullptr;
    PictureData *pendingPicture = nullptr;

    // Whole keeps every page until render. Counting and Writing free each page in finishPage.
    Pass pass = Pass::Whole;
    /// The sheets of each page, as the counting pass laid them out.
    std::vector<int> counted;
    /// The writing pass's file, from its first sheet to its end.
    std::unique_ptr<Writer> writer;

    Impl()
    {
        // The process's font map keeps fontconfig's work between documents.
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t *options = cairo_font_options_create();
        // Metrics and outlines are left unhinted, so glyph metrics are not rounded to whole device
        // units.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72); // a point is a unit
    }
    ~Impl();

    // The font size and width go to Pango in its units, PANGO_SCALE per point. A width under 1
    // point is raised to 1. Words wrap at spaces and break inside when a word is longer than a
    // line.
    Layout newLayout(double width, double fontSize, bool bold = false) const
    {
        Layout layout(pango_layout_new(context), LayoutUnref());
        std::unique_ptr<PangoFontDescription, FontDescriptionFree> font(
            pango_font_description_new());
        pango_font_description_set_family(font.get(), kFontFamily);
        pango_font_description_set_absolute_size(font.get(), fontSize * PANGO_SCALE);
        if (bold)
            pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout.get(), font.get());
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout.get(), int(std::max(1.0, width) * PANGO_SCALE));
        return layout;
    }

    Layout plainLayout(const QString &text, double width, double fontSize, PdfPage::Align align) const
    {
        Layout layout = newLayout(width, fontSize);
        const QByteArray bytes = text.toUtf8();
        pango_layout_set_text(layout.get(), bytes.constData(), int(bytes.size()));
        pango_layout_set_alignment(layout.get(), align == PdfPage::Align::Centre  ? PANGO_ALIGN_CENTER
                                                 : align == PdfPage::Align::Right ? PANGO_ALIGN_RIGHT
                                                                                  : PANGO_ALIGN_LEFT);
        return layout;
    }

    // Block text is UTF-8, as Pango's is, so the byte offsets of runs serve directly as attribute
    // indices.
    Layout blockLayout(const TextBlock &block, double width, double lineHeight) const
    {
        const bool heading = block.kind == TextBlock::Kind::Heading;
        // The level is clamped to 1..6 before indexing kHeadingSizes. Headings are bold and keep
        // their natural line height.
        const double size = heading ? kHeadingSizes[std::clamp(block.headingLevel, 1, 6) - 1]
                                    : kBodyFontSize;
        Layout layout = newLayout(width, size, heading);
        pango_layout_set_text(layout.get(), block.text.constData(), int(block.text.size()));
        std::unique_ptr<PangoAttrList, AttrListFree> attrs(pango_attr_list_new());
        const auto add = [&attrs](PangoAttribute *attr, int start, int end) {
            attr->start_index = guint(start);
            attr->end_index = guint(end);
            pango_attr_list_insert(attrs.get(), attr);
        };
        if (!heading && lineHeight > 0)
            add(pango_attr_line_height_new_absolute(int(lineHeight * PANGO_SCALE)), 0,
                int(block.text.size()));
        for (const TextRun &run : block.runs) {
            if (run.bold)
                add(pango_attr_weight_new(PANGO_WEIGHT_BOLD), run.start, run.end);
            if (run.italic)
                add(pango_attr_style_new(PANGO_STYLE_ITALIC), run.start, run.end);
            // A link is underlined even without u, and given a blue foreground.
            if (run.underline || !run.href.isEmpty())
                add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), run.start, run.end);
            if (!run.href.isEmpty())
                add(pango_attr_foreground_new(0, 0, 0xeeee), run.start, run.end);
        }
        pango_layout_set_attributes(layout.get(), attrs.get());
        return layout;
    }
};

// ---- labels and outline ------------------------------------------------

PdfLabel &PdfLabelLayer::AddPageNumberingLabel(const QString &text, int x, int y, int width,
                                               int height)
{
    // A numbering label is drawn on sheets with its placeholders replaced by sheet numbers (see
    // numberedText).
    PdfLabel &label = AddLabel(text, x, y, width, height);
    label.m_numbering = true;
    return label;
}

// The label is owned by the layer and drawn on every sheet by drawPage. The reference stays valid
// because each label lives in its own allocation.
PdfLabel &PdfLabelLayer::AddLabel(const QString &text, int x, int y, int width, int height)
{
    auto label = std::make_unique<PdfLabel>();
    label->m_text = text;
    label->m_x = x;
    label->m_y = y;
    label->m_width = width;
    label->m_height = height;
    m_labels.push_back(std::move(label));
    return *m_labels.back();
}

PdfOutlineEntry &PdfOutlineEntry::AddXYOutline(const QString &title, int page, double x, double y)
{
    auto entry = std::make_unique<PdfOutlineEntry>();
    entry->m_title = title;
    // A page number below 1 becomes 1.
    entry->m_page = std::max(1, page);
    entry->m_x = x;
    entry->m_y = y;
    m_children.push_back(std::move(entry));
    return *m_children.back();
}

// ---- text areas and pictures -------------------------------------------

void PdfTextArea::setParagraphSpacing(double points)
{
    // Once the area is laid out, the spacing has already been used, so later changes are ignored.
    if (!m_data->laidOut)
        m_data->spacing = points;
}

double PdfTextArea::bottom()
{
    // Lays out a pending area first. The result is relative to the page top of the sheet where the
    // area ended.
    m_doc->settle();
    return m_data->bottom;
}

void PdfPicture::SetBounds(double width, double height)
{
    // A picture is placed on its page once its size is settled (see `x`);
    // one placed already keeps its place.
    if (m_data->width <= 0 || m_data->height <= 0)
        return;
    // Only shrinks, and keeps the aspect ratio: 400×300 bounded by 200×200 gives factor 0.5 and
    // 200×150. Bounds larger than the picture leave it unchanged.
    const double factor = std::min({1.0, width / m_data->width, height / m_data->height});
    m_data->width *= factor;
    m_data->height *= factor;
    // A placed picture keeps its sheet and position; only its drawn size follows the new bounds.
    if (m_data->placed) {
        ImageOp &op = std::get<ImageOp>(m_data->sheet->ops[m_data->opIndex]);
        op.width = m_data->width;
        op.height = m_data->height;
    }
}

double PdfPicture::x()
{
    // Settling places a pending picture, which may move it to a new sheet and scale it down.
    m_doc->settle();
    return m_data->x;
}

double PdfPicture::y()
{
    m_doc->settle();
    return m_data->y;
}

double PdfPicture::Width()
{
    m_doc->settle();
    return m_data->width;
}

double PdfPicture::Height()
{
    m_doc->settle();
    return m_data->height;
}

int PdfPicture::pixelWidth() const
{
    return m_data->pixelWidth;
}

// ---- pages ---------------------------------------------------------------

void PdfPage::setLeftMargin(double points)
{
    // Settles first, so a pending area or picture is placed with the margins that were in force
    // when it was added.
    m_doc->settle();
    m_data->left = points;
}

void PdfPage::setTopMargin(double points)
{
    m_doc->settle();
    m_data->top = points;
}

void PdfPage::addText(const QString &text, double x, double y, double width, double, Align align,
                      int, double size)
{
    m_doc->settle();
    TextOp op;
    op.layout = m_doc->m_impl->plainLayout(text, width, size, align);
    // Stored in page coordinates. filledTo follows the bottom of the text's logical extents.
    op.x = m_data->left + x;
    op.y = m_data->top + y;
    PangoRectangle logical;
    pango_layout_get_extents(op.layout.get(), nullptr, &logical);
    m_data->filledTo = std::max(m_data->filledTo, op.y + double(logical.height) / PANGO_SCALE);
    m_data->lastSheet().ops.emplace_back(std::move(op));
}

void PdfPage::addPageNumber(const PdfPageMark &mark, double x, double y, double width, double,
                            Align align, int, double size)
{
    m_doc->settle();
    PageNumberOp op{&mark, m_data->left + x, m_data->top + y, width, size, align};
    // Any number takes one line of the box.
    const Layout line = m_doc->m_impl->plainLayout(QStringLiteral("0"), width, size, align);
    PangoRectangle logical;
    pango_layout_get_extents(line.get(), nullptr, &logical);
    m_data->filledTo = std::max(m_data->filledTo, op.y + double(logical.height) / PANGO_SCALE);
    m_data->lastSheet().ops.emplace_back(op);
}

PdfLabel &PdfPage::addLabel(const QString &text, double x, double y, double width, double height)
{
    m_doc->settle();
    auto label = std::make_unique<PdfLabel>();
    label->m_text = text;
    label->m_x = m_data->left + x;
    label->m_y = m_data->top + y;
    label->m_width = width;
    label->m_height = height;
    TextOp op;
    op.layout = m_doc->m_impl->plainLayout(
        text, std::min(width, PdfDocument::PageWidth - label->m_x), kLabelFontSize, Align::Left);
    op.x = label->m_x;
    op.y = label->m_y;
    // The colour is read from the label when it is drawn, so textColor may be set after this call.
    // The label lives in captions as long as the page does.
    op.label = label.get();
    m_data->lastSheet().ops.emplace_back(std::move(op));
    m_data->captions.push_back(std::move(label));
    return *m_data->captions.back();
}

// Only records the area: settle lays out the HTML at the next settling call, or when bottom() is
// asked.
PdfTextArea &PdfPage::addTextArea(const QString &html, double x, double y, double width,
                                  double height, double lineHeight)
{
    m_doc->settle();
    PdfDocument::Impl &impl = *m_doc->m_impl;
    auto data = std::make_unique<TextAreaData>();
    data->page = m_data;
    data->html = html;
    data->x = x;
    data->y = y;
    data->width = width;
    data->height = height;
    data->lineHeight = lineHeight;
    auto area = std::make_unique<PdfTextArea>();
    area->m_doc = m_doc;
    area->m_data = data.get();
    impl.pendingArea = data.get();
    m_data->areaData.push_back(std::move(data));
    m_data->areas.push_back(std::move(area));
    return *m_data->areas.back();
}

Status PdfPage::addPicture(const QString &file, double x, double y, double scale,
                           PdfPicture *&picture)
{
    m_doc->settle();
    // Stays null unless the picture is added.
    picture = nullptr;
    // The header's size places the picture; what drawing it takes is
    // judged when it is drawn (see `loadPdfPicture`).
    QSize size;
    // A file whose size cannot be read adds nothing, and its failure is returned.
    if (Status status = pdfPictureSize(file, size); !status)
        return status;
    PdfDocument::Impl &impl = *m_doc->m_impl;
    auto data = std::make_unique<PictureData>();
    data->page = m_data;
    data->file = file;
    data->pixelWidth = size.width();
    data->x = x;
    data->y = y;
    // scale is a percentage: 800 pixels at scale 50 is 400 points wide.
    data->width = size.width() * scale / 100.0;
    data->height = size.height() * scale / 100.0;
    auto handle = std::make_unique<PdfPicture>();
    handle->m_doc = m_doc;
    handle->m_data = data.get();
    impl.pendingPicture = data.get();
    m_data->pictureData.push_back(std::move(data));
    m_data->pictures.push_back(std::move(handle));
    picture = m_data->pictures.back().get();
    return Status::success();
}

void PdfPage::addRectangle(double x, double y, double width, double height,
                           const QString &lineColor, const QString &fillColor, double lineWidth,
                           bool filled)
{
    m_doc->settle();
    RectOp op;
    op.x = m_data->left + x;
    op.y = m_data->top + y;
    op.width = width;
    op.height = height;
    // A colour that is not six hex digits is drawn black.
    op.line = parseColor(lineColor);
    op.fill = parseColor(fillColor);
    op.lineWidth = lineWidth;
    op.filled = filled;
    m_data->filledTo = std::max(m_data->filledTo, op.y + height);
    m_data->lastSheet().ops.emplace_back(op);
}

// ---- the document --------------------------------------------------------

PdfDocument::PdfDocument() : m_impl(std::make_unique<Impl>()) {}

PdfDocument::~PdfDocument() = default;

// Settling first places the previous page's pending area or picture while that page is still held.
// finishPage then keeps, counts or draws the page according to the pass.
PdfPage &PdfDocument::addPage()
{
    settle();
    if (!m_impl->pages.empty())
        finishPage();
    auto data = std::make_unique<PageData>();
    data->newSheet();
    auto page = std::make_unique<PdfPage>();
    page->m_doc = this;
    page->m_data = data.get();
    m_impl->pages.push_back(std::move(data));
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

// The sheets of pages finished in the counting pass, plus the sheets of every page still held.
int PdfDocument::physicalPageCount()
{
    settle();
    int count = 0;
    for (const int sheets : m_impl->counted)
        count += sheets;
    for (const auto &page : m_impl->pages)
        if (page)
            count += int(page->sheets.size());
    return count;
}

void PdfDocument::startCounting()
{
    // Only sets the pass. From now on, each page finished records its sheet count.
    m_impl->pass = Pass::Counting;
}

// Finishes the last counted page, then drops the pages and the outline, which the writing pass
// builds again. Counts {2, 1, 3} give first sheets {1, 3, 4} and 6 sheets in all.
Status PdfDocument::startWriting(FileSys::PendingFile &file, const RenderStop &stopped)
{
    settle();
    if (m_impl->pass == Pass::Counting && !m_impl->pages.empty())
        finishPage();
    m_impl->pass = Pass::Writing;
    m_impl->pages.clear();
    m_pages.clear();
    // The second pass makes the outline again.
    m_outlineRoot.m_children.clear();
    std::vector<int> firstSheet;
    int sheets = 0;
    for (const int count : m_impl->counted) {
        firstSheet.push_back(sheets + 1);
        sheets += count;
    }
    return openWriter(file, stopped, std::move(firstSheet), sheets);
}

PdfPageMark &PdfDocument::addPageMark()
{
    // Marks belong to the document rather than a page, so they outlive the pages freed by
    // finishPage.
    m_impl->marks.push_back(std::make_unique<PdfPageMark>());
    return *m_impl->marks.back();
}

PdfOutlineEntry &PdfDocument::addOutline(const QString &title)
{
    auto entry = std::make_unique<PdfOutlineEntry>();
    entry->m_title = title;
    m_outlineRoot.m_children.push_back(std::move(entry));
    return *m_outlineRoot.m_children.back();
}

PdfOutlineEntry &PdfDocument::AddXYOutline(const QString &title, int page, double x, double y)
{
    return m_outlineRoot.AddXYOutline(title, page, x, y);
}

// Places the pending text area and the pending picture on their page's last sheet. New sheets open
// when they reach BodyBottom or their own height limit. A line or picture already at the top of a
// sheet stays there, so a too-tall one cannot open sheets forever.
void PdfDocument::settle()
{
    Impl &impl = *m_impl;
    if (TextAreaData *area = std::exchange(impl.pendingArea, nullptr)) {
        PageData &page = *area->page;
        const double left = page.left + area->x;
        double sheetTop = page.top;
        double y = page.top + area->y;
        // Example: with a top margin of 50 and an area y of 100, the area starts at 150. With a
        // height of 300 it may fill down to 450, or only to BodyBottom if that is higher. On a
        // following sheet the limit is measured from the sheet top.
        double limit = std::min(BodyBottom, y + area->height);
        bool firstBlock = true;
        bool previousListItem = false;
        for (const TextBlock &block : parseHtmlText(area->html)) {
            const bool listItem = block.kind == TextBlock::Kind::ListItem;
            const double indent = kListIndent * block.listDepth;
            Layout layout = impl.blockLayout(block, area->width - indent, area->lineHeight);
            // Spacing goes between blocks. It is not added above the first block, at a sheet's
            // top, or between consecutive list items.
            if (!firstBlock && y > sheetTop && !(listItem && previousListItem))
                y += area->spacing;
            firstBlock = false;
            previousListItem = listItem;

            TextOp *group = nullptr;
            double groupTop = 0; // layout coordinate of the group's first line
            PangoLayoutIter *iter = pango_layout_get_iter(layout.get());
            int index = 0;
            do {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                const double lineTop = double(logical.y) / PANGO_SCALE;
                const double lineHeight = double(logical.height) / PANGO_SCALE;
                // The 0.01 tolerance keeps a line already at the sheet top from opening yet
                // another sheet.
                if (y + lineHeight > limit && y > sheetTop + 0.01) {
                    page.newSheet();
                    sheetTop = page.top;
                    y = sheetTop;
                    limit = std::min(BodyBottom, sheetTop + area->height);
                    group = nullptr;
                }
                // Consecutive lines on one sheet share a TextOp. A new group begins at each sheet
                // break, and groupTop records the layout position of its first line.
                if (!group) {
                    TextOp op;
                    op.layout = layout;
                    op.x = left + indent;
                    op.y = y;
                    op.firstLine = index;
                    op.lineCount = 0;
                    page.lastSheet().ops.emplace_back(std::move(op));
                    // The address stays valid while the lines continue, because nothing else is
                    // added to this sheet's ops until the next group.
                    group = &std::get<TextOp>(page.lastSheet().ops.back());
                    groupTop = lineTop;
                }
                ++group->lineCount;

                // Links of this line become link areas of the sheet.
                PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
                for (const TextRun &run : block.runs) {
                    // The run is clipped to this line's byte range. pango_layout_line_get_x_ranges
                    // returns start and end x pairs in Pango units, one pair per visual piece of
                    // the clipped text.
                    const int start = std::max(run.start, line->start_index);
                    const int end = std::min(run.end, line->start_index + line->length);
                    if (run.href.isEmpty() || start >= end)
                        continue;
                    int *ranges = nullptr;
                    int count = 0;
                    pango_layout_line_get_x_ranges(line, start, end, &ranges, &count);
                    for (int r = 0; r < count; ++r) {
                        LinkOp link;
                        link.x = left + indent + double(ranges[2 * r]) / PANGO_SCALE;
                        link.width = double(ranges[2 * r + 1] - ranges[2 * r]) / PANGO_SCALE;
                        link.y = group->y + (lineTop - groupTop);
                        link.height = lineHeight;
                        link.uri = run.href;
                        page.lastSheet().links.push_back(link);
                    }
                    g_free(ranges);
                }
                // Line positions come from the layout, which keeps the gap Pango leaves between
                // lines: y is the group top, plus the line's offset in the layout, plus its
                // height.
                y = group->y + (lineTop - groupTop) + lineHeight;
                ++index;
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
        }
        // Frees the HTML; laidOut freezes the spacing.
        area->html.clear();
        area->laidOut = true;
        area->bottom = y - page.top;
        page.filledTo = std::max(page.filledTo, y);
    }

    if (PictureData *picture = std::exchange(impl.pendingPicture, nullptr)) {
        PageData &page = *picture->page;
        double top = page.top + picture->y;
        const double room = BodyBottom - page.top;
        // A picture that does not fit below its y moves to the top of a new sheet, unless it
        // already starts at the sheet top.
        if (top + picture->height > BodyBottom && top > page.top + 0.01) {
            page.newSheet();
            top = page.top;
        }
        // A picture taller than the body is scaled down to its height: 800×1000 with a room of 700
        // becomes 560×700.
        if (picture->height > room && room > 0) {
            const double factor = room / picture->height;
            picture->width *= factor;
            picture->height = room;
        }
        // y is kept relative to the page top, now that of the sheet the picture landed on.
        picture->y = top - page.top;
        picture->placed = true;
        ImageOp op;
        op.file = picture->file;
        op.x = page.left + picture->x;
        op.y = top;
        op.width = picture->width;
        op.height = picture->height;
        page.filledTo = std::max(page.filledTo, top + picture->height);
        picture->sheet = &page.lastSheet();
        picture->opIndex = picture->sheet->ops.size();
        picture->sheet->ops.emplace_back(std::move(op));
    }
}

namespace {

/// Where cairo writes the file: the temporary file of a pending write,
/// with the first failure kept to be reported as it was.
struct CairoOutput {
    FileSys::PendingFile *file = nullptr;
    Status status;
    /// The file's length so far.
    qint64 written = 0;
};

cairo_status_t writeToFile(void *closure, const unsigned char *data, unsigned int length)
{
    auto *output = static_cast<CairoOutput *>(closure);
    // After the first failure nothing more is written, and every call reports an error to cairo.
    // written still grows by what cairo offered.
    if (output->status)
        output->status = output->file->write(reinterpret_cast<const char *>(data), length);
    output->written += length;
    return output->status ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

/// Draws a picture; what that takes stays held in `shown` until the page is
/// shown.
Status drawImage(cairo_t *cr, const ImageOp &op, const PdfDocument::RenderStop &stopped,
                 std::list<PdfPictureSurface> &shown)
{
    // The list keeps each surface at a fixed address while later pictures are added.
    PdfPictureSurface &picture = shown.emplace_back();
    if (Status loaded = loadPdfPicture(op.file, QSizeF(op.width, op.height), stopped, picture);
        !loaded)
        return loaded;
    cairo_surface_t *surface = picture.surface();
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The stored picture turned as a page shows it, by its EXIF orientation:
    // in the picture's place taken as a square of one unit, where its first
    // row and first column go (xx, yx, xy, yy, x0, y0 of a cairo matrix).
    static constexpr double kTurns[8][6] = {
        {1, 0, 0, 1, 0, 0},   {-1, 0, 0, 1, 1, 0},  {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1},
        {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, 1, 0},  {0, -1, -1, 0, 1, 1}, {0, -1, 1, 0, 0, 1},
    };
    // Orientations outside 1..8 are clamped to the nearest end of the table.
    const double *turn = kTurns[std::clamp(picture.orientation(), 1, 8) - 1];
    cairo_matrix_t turned;
    cairo_matrix_init(&turned, turn[0], turn[1], turn[2], turn[3], turn[4], turn[5]);
    // Read from a pixel outward: it is scaled into the unit square, turned within it, stretched to
    // the op's box and moved to the box's corner.
    cairo_save(cr);
    cairo_translate(cr, op.x, op.y);
    cairo_scale(cr, op.width, op.height);
    cairo_transform(cr, &turned);
    cairo_scale(cr, 1.0 / width, 1.0 / height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return Status::success();
}

void drawText(cairo_t *cr, const TextOp &op)
{
    // A label's colour is parsed at draw time, so a later textColor change applies.
    const Rgb color = op.label ? parseColor(op.label->textColor) : op.color;
    cairo_set_source_rgb(cr, color.r, color.g, color.b);
    if (op.lineCount < 0) {
        cairo_move_to(cr, op.x, op.y);
        pango_cairo_show_layout(cr, op.layout.get());
        return;
    }
    PangoLayoutIter *iter = pango_layout_get_iter(op.layout.get());
    int index = 0;
    double firstTop = 0;
    do {
        if (index >= op.firstLine + op.lineCount)
            break;
        // Lines before firstLine are skipped. Each drawn line is placed at its baseline and
        // shifted up by the first drawn line's top, so that line's top lands at op.y.
        if (index >= op.firstLine) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            if (index == op.firstLine)
                firstTop = double(logical.y) / PANGO_SCALE;
            const double baseline = double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
            cairo_move_to(cr, op.x + double(logical.x) / PANGO_SCALE,
                          op.y + baseline - firstTop);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
        }
        ++index;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

void drawRect(cairo_t *cr, const RectOp &op)
{
    cairo_rectangle(cr, op.x, op.y, op.width, op.height);
    // Fills with the fill colour, then strokes the same path with the line colour; fill_preserve
    // keeps the path for the stroke.
    if (op.filled) {
        cairo_set_source_rgb(cr, op.fill.r, op.fill.g, op.fill.b);
        cairo_fill_preserve(cr);
    }
    cairo_set_source_rgb(cr, op.line.r, op.line.g, op.line.b);
    cairo_set_line_width(cr, op.lineWidth);
    cairo_stroke(cr);
}

// PageTotalOffset leading sheets are left out of the numbering and PageOffset is added. With
// offsets 2 and 0, sheet 5 of 10 reads 3 and the total reads 8.
QString numberedText(const PdfLabel &label, const QString &text, int sheet, int sheets)
{
    const int front = std::max(0, label.PageTotalOffset);
    QString result = text;
    result.replace(QLatin1String("%%CP%%"), QString::number(sheet - front + label.PageOffset));
    result.replace(QLatin1String("%%TP%%"), QString::number(sheets - front + label.PageOffset));
    return result;
}

} // namespace

// What a render writes into, from the first sheet to the end of the file.
struct PdfDocument::Writer {
    FileSys::PendingFile *file = nullptr; // the target
    CairoOutput output;
    SurfacePtr surface;
    CairoPtr cr;
    RenderStop stopped;
    /// Where each page begins in the file, from 1.
    std::vector<int> firstSheet;
    int sheets = 0; // of the whole file
    // The sheets drawn so far, which also gives the next sheet's number from 1.
    int drawn = 0;
    /// Written as annotations afterwards, with the outline: the sheet
    /// (from 0) and its link.
    std::vector<std::pair<int, LinkOp>> links;
    /// The first failure; nothing is drawn after it.
    Status status;
};

PdfDocument::Impl::~Impl()
{
    g_object_unref(context);
}

Status PdfDocument::fileFailure(const Status &status)
{
    // Marks the failure as one of the file rather than of the layout.
    m_fileFailed = true;
    return status;
}

Status PdfDocument::changedPages()
{
    return Status::failure(
        QStringLiteral("The PDF file was not made: its pages changed while it was written."));
}

// In the writing pass, a mark moving to another page can make page numbers already drawn wrong, so
// the write fails. Only the first failure is kept.
void PdfDocument::setMarkPage(PdfPageMark &mark, int page)
{
    // Changes that make up for each other keep every page's sheets and the
    // total: only the marks tell.
    if (m_impl->pass == Pass::Writing && m_impl->writer && m_impl->writer->status &&
        mark.page != page)
        m_impl->writer->status = changedPages();
    mark.page = page;
}

Status PdfDocument::cairoFailure(int status)
{
    Writer &writer = *m_impl->writer;
    // When the output callback failed, its own error is reported, as a file failure; otherwise
    // cairo's message is.
    if (!writer.output.status)
        return fileFailure(writer.output.status);
    return Status::failure(QStringLiteral("The PDF file cannot be made: %1")
                               .arg(QString::fromUtf8(cairo_status_to_string(cairo_status_t(status)))));
}

Status PdfDocument::openWriter(FileSys::PendingFile &file, const RenderStop &stopped,
                               std::vector<int> firstSheet, int sheets)
{
    m_fileFailed = false;
    m_impl->writer = std::make_unique<Writer>();
    Writer &writer = *m_impl->writer;
    writer.file = &file;
    writer.stopped = stopped;
    writer.firstSheet = std::move(firstSheet);
    writer.sheets = sheets;
    // cairo's file goes to the disk, never into memory: a long document
    // with a picture on every page makes a file of gigabytes. The outline,
    // links and the way a viewer opens the file are appended to it
    // afterwards (see `appendUpdate`).
    writer.output = CairoOutput{&file, Status::success()};
    writer.surface.reset(
        cairo_pdf_surface_create_for_stream(writeToFile, &writer.output, PageWidth, PageHeight));
    // Stores the failure in writer.status and returns it.
    if (cairo_surface_status(writer.surface.get()) != CAIRO_STATUS_SUCCESS)
        return writer.status = cairoFailure(cairo_surface_status(writer.surface.get()));

    const std::pair<cairo_pdf_metadata_t, const QString *> info[] = {
        {CAIRO_PDF_METADATA_TITLE, &title},       {CAIRO_PDF_METADATA_AUTHOR, &author},
        {CAIRO_PDF_METADATA_SUBJECT, &subject},   {CAIRO_PDF_METADATA_KEYWORDS, &keywords},
        {CAIRO_PDF_METADATA_CREATOR, &creator}};
    // Only fields that are not empty are written as metadata.
    for (const auto &[key, value] : info)
        if (!value->isEmpty())
            cairo_pdf_surface_set_metadata(writer.surface.get(), key, value->toUtf8().constData());
    writer.cr.reset(cairo_create(writer.surface.get()));
    return writer.status = Status::success();
}

// Draws the sheets of a page in turn, checking the stop callback before each one. Ops are drawn in
// their recorded order, then every layer label on top. Links are saved with the sheet's zero-based
// number for appendUpdate.
Status PdfDocument::drawPage(const PageData &page)
{
    Writer &writer = *m_impl->writer;
    cairo_t *cr = writer.cr.get();
    const Status stop = Status::failure(QStringLiteral("The PDF file was not made: stopped."));
    const auto drawPageNumber = [&](const PageNumberOp &reference) {
        const int target = reference.mark->page;
        // A mark on no page, or on a page past the known pages, draws nothing.
        if (target < 1 || target > int(writer.firstSheet.size()))
            return;
        TextOp number;
        number.layout = m_impl->plainLayout(QString::number(writer.firstSheet[size_t(target) - 1]),
                                            reference.width, reference.size, reference.align);
        number.x = reference.x;
        number.y = reference.y;
        drawText(cr, number);
    };
    for (const auto &sheet : page.sheets) {
        if (writer.stopped && writer.stopped())
            return stop;
        const int number = ++writer.drawn;
        // cairo draws the sheet's pictures when it is shown.
        std::list<PdfPictureSurface> shown;
        for (const Op &op : sheet->ops) {
            if (const auto *text = std::get_if<TextOp>(&op))
                drawText(cr, *text);
            else if (const auto *rect = std::get_if<RectOp>(&op))
                drawRect(cr, *rect);
            else if (const auto *reference = std::get_if<PageNumberOp>(&op))
                drawPageNumber(*reference);
            else if (Status drawn = drawImage(cr, std::get<ImageOp>(op), writer.stopped, shown);
                     !drawn)
                return drawn;
        }
        for (const auto &label : m_labels.m_labels) {
            // A numbering label is left off the first PageTotalOffset sheets of the file.
            if (label->m_numbering && number <= label->PageTotalOffset)
                continue;
            const QString text = label->m_numbering
                                     ? numberedText(*label, label->m_text, number, writer.sheets)
                                     : label->m_text;
            TextOp op;
            op.layout = m_impl->plainLayout(text, std::min(label->m_width, PageWidth - label->m_x),
                                            kLabelFontSize, PdfPage::Align::Left);
            op.x = label->m_x;
            op.y = label->m_y;
            op.label = label.get();
            drawText(cr, op);
        }
        for (const LinkOp &link : sheet->links)
            writer.links.emplace_back(number - 1, link);
        cairo_show_page(cr);
        // A failure on this sheet ends the page, and nothing further is drawn.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            return cairoFailure(cairo_status(cr));
    }
    return Status::success();
}

Status PdfDocument::closeWriter()
{
    Writer &writer = *m_impl->writer;
    const RenderStop &stopped = writer.stopped;
    FileSys::PendingFile &file = *writer.file;
    // A stop requested now still leaves the file unfinished.
    if (stopped && stopped())
        return Status::failure(QStringLiteral("The PDF file was not made: stopped."));
    // The context is destroyed and the surface finished and dropped, so cairo has written
    // everything before the update is appended at output.written.
    writer.cr.reset();
    cairo_surface_finish(writer.surface.get());
    if (cairo_surface_status(writer.surface.get()) != CAIRO_STATUS_SUCCESS)
        return cairoFailure(cairo_surface_status(writer.surface.get()));
    writer.surface.reset();

    if (Status status = appendUpdate(); !status)
        return status;
    // Synced to disk; a failure here counts as the file's.
    const Status finished = file.finish(FileSys::Sync::ToDisk);
    return finished ? finished : fileFailure(finished);
}

Status PdfDocument::appendUpdate()
{
    Writer &writer = *m_impl->writer;
    PdfFileUpdate update;
    update.outlineRoot = &m_outlineRoot;
    update.firstSheet = std::move(writer.firstSheet);
    update.links = std::move(writer.links);
    // showOutline is set only when viewMode is 2.
    update.showOutline = viewMode == 2;
    // With nothing to add, the file stays as cairo wrote it.
    if (update.empty())
        return Status::success();
    bool diskFailed = false;
    const Status status =
        update.appendTo(*writer.file, writer.output.written, writer.stopped, diskFailed);
    return diskFailed ? fileFailure(status) : status;
}

Status PdfDocument::writeStatus() const
{
    return m_impl->writer ? m_impl->writer->status : Status::success();
}

Status PdfDocument::finishWriting()
{
    // Finishes the last page as addPage does. The page count must equal the counting pass's, or
    // the write fails.
    settle();
    if (!m_impl->pages.empty())
        finishPage();
    Writer &writer = *m_impl->writer;
    if (writer.status && m_impl->pages.size() != m_impl->counted.size())
        writer.status = changedPages();
    // closeWriter runs only when nothing has failed. On success the writer is freed; otherwise it
    // is abandoned.
    const Status status = writer.status ? closeWriter() : writer.status;
    if (status)
        m_impl->writer.reset();
    else
        abandonWriting();
    return status;
}

void PdfDocument::abandonWriting()
{
    // Without a writer there is nothing to abandon. The order below is what keeps the abandoned
    // surface from writing.
    if (!m_impl->writer)
        return;
    // cairo finishes the surface it is given back: every write then fails
    // at once, and nothing more reaches the file.
    m_impl->writer->output.status =
        Status::failure(QStringLiteral("The PDF file was not made: it was abandoned."));
    m_impl->writer.reset();
}

// Acts on the last page. The Whole pass keeps it; counting records its sheet count; writing draws
// it only when its count matches the counted one at the same index, and fails the write otherwise.
// Both of these passes then free the page and its handle, so references to them end here.
void PdfDocument::finishPage()
{
    Impl &impl = *m_impl;
    const size_t index = impl.pages.size() - 1;
    PageData &page = *impl.pages[index];
    if (impl.pass == Pass::Whole)
        return;
    if (impl.pass == Pass::Counting) {
        impl.counted.push_back(int(page.sheets.size()));
    } else if (Writer &writer = *impl.writer; writer.status) {
        if (index >= impl.counted.size() || int(page.sheets.size()) != impl.counted[index])
            writer.status = changedPages();
        else
            writer.status = drawPage(page);
    }
    impl.pages[index].reset();
    m_pages[index].reset();
}

Status PdfDocument::render(FileSys::PendingFile &file, const RenderStop &stopped)
{
    // Draws every held page at once, with first sheets computed from each page's current sheet
    // count.
    settle();
    std::vector<int> firstSheet;
    int sheets = 0;
    for (const auto &page : m_impl->pages) {
        firstSheet.push_back(sheets + 1);
        sheets += int(page->sheets.size());
    }
    Status status = openWriter(file, stopped, std::move(firstSheet), sheets);
    // Stops at the first page that fails.
    for (size_t i = 0; status && i < m_impl->pages.size(); ++i)
        status = drawPage(*m_impl->pages[i]);
    if (status)
        status = closeWriter();
    // A file that will not be kept is not finished either: a stopped
    // render ends at once.
    if (status)
        m_impl->writer.reset();
    else
        abandonWriting();
    return status;
}

Status PdfDocument::save(const QString &path)
{
    FileSys::PendingFile file(path);
    if (Status status = file.open(); !status)
        return status;
    if (Status status = render(file); !status)
        return status;
    // The file is moved into place only when the render succeeded.
    return file.moveIntoPlace();
}

} // namespace qfm::pdf
