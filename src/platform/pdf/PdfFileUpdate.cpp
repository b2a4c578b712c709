#include "platform/pdf/PdfFileUpdate.h"

#include "platform/fs/PendingFile.h"
#include "platform/pdf/PdfColor.h"
#include "platform/pdf/PdfDocument.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QFile>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace qfm::pdf {

namespace {

// A link area of a page (PDF space: points from the bottom left).
QPDFObjectHandle linkAnnotation(const LinkOp &link)
{
    QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
    action.replaceKey("/URI", QPDFObjectHandle::newString(link.uri.toUtf8().toStdString()));
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    annotation.replaceKey(
        "/Rect", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                     QPDFObjectHandle::newReal(link.x, 2),
                     QPDFObjectHandle::newReal(PdfDocument::PageHeight - link.y - link.height, 2),
                     QPDFObjectHandle::newReal(link.x + link.width, 2),
                     QPDFObjectHandle::newReal(PdfDocument::PageHeight - link.y, 2)}));
    annotation.replaceKey("/Border",
                          QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                              QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                              QPDFObjectHandle::newInteger(0)}));
    annotation.replaceKey("/A", action);
    return annotation;
}

/// A number as a PDF file writes it: at most four decimals, no trailing
/// zeros.
QByteArray pdfNumber(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray reference(int number, int generation = 0)
{
    return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R";
}

QByteArray unparsed(QPDFObjectHandle object)
{
    return QByteArray::fromStdString(object.unparse());
}

/// A dictionary of the file as it is written again: its keys, with
/// `keys` put in place of those of the same name. Objects it refers to
/// are named, not read: qpdf would keep each in memory.
QByteArray withKeys(QPDFObjectHandle dictionary,
                    const std::vector<std::pair<std::string, QByteArray>> &keys)
{
    if (!dictionary.isDictionary())
        throw std::runtime_error("not a dictionary");
    QByteArray text = "<<";
    for (auto &[key, value] : dictionary.getDictAsMap()) {
        if (std::any_of(keys.begin(), keys.end(),
                        [&key](const auto &replaced) { return replaced.first == key; }))
            continue;
        text += ' ' + QByteArray::fromStdString(QPDFObjectHandle::newName(key).unparse()) + ' ' +
                (value.isIndirect() ? reference(value.getObjectID(), value.getGeneration())
                                    : unparsed(value));
    }
    for (const auto &[key, value] : keys)
        text += ' ' + QByteArray::fromStdString(key) + ' ' + value;
    return text + " >>";
}

/// The last cross-reference section of a PDF file: where it begins and
/// whether it is a stream (rather than a table).
struct LastXref {
    qint64 offset = -1; // -1: the file names none
    bool stream = false;
};

LastXref lastXrefOf(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = in.size();
    if (!in.seek(std::max<qint64>(0, size - 1024)))
        return {};
    const QByteArray tail = in.read(1024);
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return {};
    bool ok = false;
    const qint64 offset = tail.mid(at + 9).simplified().split(' ').value(0).toLongLong(&ok);
    if (!ok || offset < 0 || offset >= size || !in.seek(offset))
        return {};
    return {offset, !in.read(4).startsWith("xref")};
}

/// The page objects of a PDF file in their order, read without their
/// dictionaries: a file of many thousand pages is not held in memory.
/// A tree whose node counts as many pages as it has kids (as cairo
/// writes it) has pages for kids; another node's kids are read to tell.
std::vector<QPDFObjGen> pageObjectsOf(QPDF &qpdf)
{
    std::vector<QPDFObjGen> pages;
    std::vector<QPDFObjGen> visited;
    const auto walk = [&](auto &self, QPDFObjectHandle node) -> void {
        if (std::find(visited.begin(), visited.end(), node.getObjGen()) != visited.end())
            throw std::runtime_error("the page tree loops");
        visited.push_back(node.getObjGen());
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            throw std::runtime_error("a page tree node has no kids");
        const int count = kids.getArrayNItems();
        QPDFObjectHandle counted = node.getKey("/Count");
        const bool leaves = counted.isInteger() && counted.getIntValue() == count;
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            if (!leaves && kid.isDictionary() && kid.getKey("/Type").isNameAndEquals("/Pages"))
                self(self, kid);
            else
                pages.push_back(kid.getObjGen());
        }
    };
    walk(walk, qpdf.getRoot().getKey("/Pages"));
    return pages;
}

/// The objects of an incremental update, appended to a finished PDF file
/// and ended by the cross-reference section that lists them, in the form
/// of the file's own. The file's objects stay where they are: only the
/// few that change are written again.
class UpdateSection {
  public:
    UpdateSection(FileSys::PendingFile &file, qint64 length, int nextNumber,
                  const std::function<bool()> &stopped)
        : m_file(file), m_length(length), m_next(nextNumber), m_stopped(stopped)
    {
    }

    /// `count` new object numbers, the first returned.
    int allocate(int count)
    {
        const int first = m_next;
        m_next += count;
        return first;
    }

    /// Writes an object; the render's stop is asked before each.
    Status add(int number, int generation, const QByteArray &body)
    {
        if (m_stopped && m_stopped()) {
            m_halted = true;
            return Status::failure(QStringLiteral("The PDF file was not made: stopped."));
        }
        m_objects.push_back({number, generation, m_length, true});
        return put(QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj\n" +
                   body + "\nendobj\n");
    }

    /// Lists an object of the file where it is, unless the update writes
    /// it again.
    void listAgain(int number, int generation, qint64 offset)
    {
        m_objects.push_back({number, generation, offset, false});
    }

    /// Ends the update with its cross-reference section and a trailer
    /// holding `trailerKeys` (/Root, /Info, /ID) and leading to the file's
    /// earlier section.
    Status finish(const LastXref &previous, int size, const QByteArray &trailerKeys)
    {
        const qint64 start = m_length;
        // A table's offsets have ten digits: a file past them (some 9 GB)
        // lists its objects in a stream, whatever the earlier section was.
        constexpr qint64 kTableOffsets = 10'000'000'000;
        const bool asStream =
            previous.stream || start >= kTableOffsets ||
            std::any_of(m_objects.begin(), m_objects.end(),
                        [](const Entry &entry) { return entry.offset >= kTableOffsets; });
        if (asStream)
            m_objects.push_back({allocate(1), 0, start, true});
        // An object written again is listed where it was written.
        std::sort(m_objects.begin(), m_objects.end(), [](const Entry &a, const Entry &b) {
            return a.number != b.number ? a.number < b.number : a.written > b.written;
        });
        m_objects.erase(
            std::unique(m_objects.begin(), m_objects.end(),
                        [](const Entry &a, const Entry &b) { return a.number == b.number; }),
            m_objects.end());
        // Runs of consecutive numbers.
        QByteArray index;
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = 0; i < m_objects.size(); ++i)
            if (i == 0 || m_objects[i].number != m_objects[i - 1].number + 1)
                runs.push_back({i, 1});
            else
                ++runs.back().second;
        const QByteArray trailer = "/Size " + QByteArray::number(std::max(size, m_next)) + ' ' +
                                   trailerKeys + " /Prev " + QByteArray::number(previous.offset);
        if (!asStream) {
            QByteArray table = "xref\n";
            for (const auto &[first, count] : runs) {
                table += QByteArray::number(m_objects[first].number) + ' ' +
                         QByteArray::number(qulonglong(count)) + '\n';
                for (size_t i = first; i < first + count; ++i) {
                    table += QByteArray::number(m_objects[i].offset).rightJustified(10, '0') + ' ' +
                             QByteArray::number(m_objects[i].generation).rightJustified(5, '0') +
                             " n \n";
                    if (table.size() > 64 * 1024) {
                        if (Status status = put(table); !status)
                            return status;
                        table.clear();
                    }
                }
            }
            table += "trailer\n<< " + trailer + " >>\n";
            if (Status status = put(table); !status)
                return status;
        } else {
            // A cross-reference stream lists itself: a type, an offset of
            // eight bytes and a generation of two for each object.
            QByteArray data;
            for (const Entry &entry : m_objects) {
                data += char(1);
                for (int shift = 56; shift >= 0; shift -= 8)
                    data += char((quint64(entry.offset) >> shift) & 0xff);
                data += char((entry.generation >> 8) & 0xff);
                data += char(entry.generation & 0xff);
            }
            for (const auto &[first, count] : runs)
                index += QByteArray::number(m_objects[first].number) + ' ' +
                         QByteArray::number(qulonglong(count)) + ' ';
            const QByteArray dictionary = "<< /Type /XRef " + trailer + " /W [1 8 2] /Index [" +
                                          index.trimmed() + "] /Length " +
                                          QByteArray::number(data.size()) + " >>";
            if (Status status = put(QByteArray::number(m_next - 1) + " 0 obj\n" + dictionary +
                                    "\nstream\n" + data + "\nendstream\nendobj\n");
                !status)
                return status;
        }
        return put("startxref\n" + QByteArray::number(start) + "\n%%EOF\n");
    }

    /// The last failure was the render's stop, not the disk.
    bool halted() const { return m_halted; }

  private:
    struct Entry {
        int number = 0, generation = 0;
        qint64 offset = 0;
        bool written = false;
    };

    Status put(const QByteArray &bytes)
    {
        m_length += bytes.size();
        return m_file.write(bytes.constData(), bytes.size());
    }

    FileSys::PendingFile &m_file;
    qint64 m_length = 0;
    int m_next = 0;
    const std::function<bool()> &m_stopped;
    std::vector<Entry> m_objects;
    bool m_halted = false;
};

} // namespace

bool PdfFileUpdate::empty() const
{
    return !showOutline && (!outlineRoot || outlineRoot->m_children.empty()) && links.empty();
}

Status PdfFileUpdate::appendTo(FileSys::PendingFile &file, qint64 length,
                               const std::function<bool()> &stopped, bool &diskFailed) const
{
    const auto fileFailure = [&diskFailed](const Status &status) {
        diskFailed = true;
        return status;
    };
    // qpdf reads what cairo wrote from the disk.
    if (Status flushed = file.flush(); !flushed)
        return fileFailure(flushed);
    const LastXref previous = lastXrefOf(file.temporaryPath());
    const auto unfinished = [](const QString &reason) {
        return Status::failure(
            QStringLiteral("The PDF file's outline cannot be written: %1").arg(reason));
    };
    if (previous.offset < 0)
        return unfinished(QStringLiteral("cairo's file has no cross-reference section"));

    Status status = Status::success();
    try {
        // qpdf reads the file's objects only as they are asked for, and
        // the update asks for none of the pages' contents: what it holds
        // is the file's cross-reference table and the list of its pages.
        QPDF qpdf;
        qpdf.setSuppressWarnings(true);
        qpdf.processFile(QFile::encodeName(file.temporaryPath()).constData());
        QPDFObjectHandle trailer = qpdf.getTrailer();
        const std::vector<QPDFObjGen> pages = pageObjectsOf(qpdf);
        QPDFObjectHandle size = trailer.getKey("/Size");
        if (!size.isInteger())
            return unfinished(QStringLiteral("cairo's file has no size"));
        UpdateSection section(file, length, size.getIntValueAsInt(), stopped);
        const auto written = [&](const Status &result) {
            return result || section.halted() ? result : fileFailure(result);
        };
        const auto pageOf = [&](int sheet) -> std::optional<QPDFObjGen> {
            if (sheet < 0 || size_t(sheet) >= pages.size())
                return std::nullopt;
            return pages[size_t(sheet)];
        };

        // The outline, its entries numbered in the order they are written,
        // parents before their children: an entry's first child follows
        // it, its next sibling follows its descendants.
        const auto descendants = [](auto &self, const PdfOutlineEntry &entry) -> int {
            int count = 0;
            for (const auto &child : entry.m_children)
                count += 1 + self(self, *child);
            return count;
        };
        // What shows below an entry when it is open.
        const auto shown = [](auto &self, const PdfOutlineEntry &entry) -> int {
            int count = 0;
            for (const auto &child : entry.m_children)
                count += 1 + (child->IsExpanded ? self(self, *child) : 0);
            return count;
        };
        const auto lastChild = [&](const PdfOutlineEntry &entry, int number) {
            int last = number + 1;
            for (size_t i = 0; i + 1 < entry.m_children.size(); ++i)
                last += 1 + descendants(descendants, *entry.m_children[i]);
            return last;
        };
        const auto writeChildren = [&](auto &self, const PdfOutlineEntry &parent,
                                       int parentNumber) -> Status {
            int number = parentNumber + 1;
            int previousNumber = 0;
            for (size_t i = 0; i < parent.m_children.size(); ++i) {
                const PdfOutlineEntry &entry = *parent.m_children[i];
                const int next = number + 1 + descendants(descendants, entry);
                QByteArray item =
                    "<< /Title " +
                    unparsed(QPDFObjectHandle::newUnicodeString(entry.m_title.toStdString())) +
                    " /Parent " + reference(parentNumber);
                if (previousNumber)
                    item += " /Prev " + reference(previousNumber);
                if (i + 1 < parent.m_children.size())
                    item += " /Next " + reference(next);
                if (!entry.m_children.empty()) {
                    const int count = shown(shown, entry);
                    item += " /First " + reference(number + 1) + " /Last " +
                            reference(lastChild(entry, number)) + " /Count " +
                            QByteArray::number(entry.IsExpanded ? count : -count);
                }
                if (entry.m_page > 0 && !firstSheet.empty()) {
                    const int page = std::min(entry.m_page, int(firstSheet.size()));
                    if (const auto target = pageOf(firstSheet[size_t(page) - 1] - 1))
                        item += " /Dest [" + reference(target->getObj(), target->getGen()) +
                                " /XYZ " + pdfNumber(entry.m_x) + ' ' +
                                pdfNumber(PdfDocument::PageHeight - entry.m_y) + " 0]";
                }
                if (!entry.color.isEmpty()) {
                    const Rgb rgb = parseColor(entry.color);
                    item += " /C [" + pdfNumber(rgb.r) + ' ' + pdfNumber(rgb.g) + ' ' +
                            pdfNumber(rgb.b) + ']';
                }
                if (const int flags = entry.style & 3)
                    item += " /F " + QByteArray::number(flags);
                if (Status added = section.add(number, 0, item + " >>"); !added)
                    return added;
                if (Status added = self(self, entry, number); !added)
                    return added;
                previousNumber = number;
                number = next;
            }
            return Status::success();
        };
        std::vector<std::pair<std::string, QByteArray>> catalogKeys;
        if (outlineRoot && !outlineRoot->m_children.empty()) {
            const int outline = section.allocate(1 + descendants(descendants, *outlineRoot));
            if (status = written(
                    section.add(outline, 0,
                                "<< /Type /Outlines /First " + reference(outline + 1) + " /Last " +
                                    reference(lastChild(*outlineRoot, outline)) + " /Count " +
                                    QByteArray::number(shown(shown, *outlineRoot)) + " >>"));
                !status)
                return status;
            if (status = written(writeChildren(writeChildren, *outlineRoot, outline)); !status)
                return status;
            catalogKeys.emplace_back("/Outlines", reference(outline));
        }

        // Link areas: each page that has some is written again with them.
        for (size_t i = 0; i < links.size();) {
            const int sheet = links[i].first;
            size_t end = i;
            while (end < links.size() && links[end].first == sheet)
                ++end;
            const auto target = pageOf(sheet);
            if (!target) {
                i = end;
                continue;
            }
            QByteArray annotations;
            {
                QPDFObjectHandle page = qpdf.getObject(*target);
                if (!page.isDictionary() || !page.getKey("/Type").isNameAndEquals("/Page"))
                    return unfinished(QStringLiteral("a page of cairo's file is not a page"));
                QPDFObjectHandle earlier = page.getKey("/Annots");
                if (earlier.isArray())
                    for (const QPDFObjectHandle &annotation : earlier.aitems())
                        annotations += unparsed(annotation) + ' ';
                const int first = section.allocate(int(end - i));
                for (size_t link = i; link < end; ++link) {
                    const int number = first + int(link - i);
                    annotations += reference(number) + ' ';
                    if (status = written(
                            section.add(number, 0, unparsed(linkAnnotation(links[link].second))));
                        !status)
                        return status;
                }
                if (status = written(section.add(
                        target->getObj(), target->getGen(),
                        withKeys(page, {{"/Annots", '[' + annotations.trimmed() + ']'}})));
                    !status)
                    return status;
            }
            // Pages are read once each: what qpdf read of this one goes.
            qpdf.replaceObject(*target, QPDFObjectHandle::newNull());
            i = end;
        }

        if (showOutline)
            catalogKeys.emplace_back("/PageMode", "/UseOutlines");
        QPDFObjectHandle root = qpdf.getRoot();
        if (status = written(
                section.add(root.getObjectID(), root.getGeneration(), withKeys(root, catalogKeys)));
            !status)
            return status;

        // cairo writes the places of objects past 4 GB cut to 32 bits; qpdf
        // then finds them by reading the file through. The update lists
        // every object where qpdf found it.
        if (qpdf.anyWarnings())
            for (const auto &[object, entry] : qpdf.getXRefTable())
                if (entry.getType() == 1)
                    section.listAgain(object.getObj(), object.getGen(), entry.getOffset());

        QByteArray trailerKeys = "/Root " + reference(root.getObjectID(), root.getGeneration());
        for (const char *key : {"/Info", "/ID"})
            if (QPDFObjectHandle value = trailer.getKey(key); !value.isNull())
                trailerKeys += ' ' + QByteArray(key) + ' ' + unparsed(value);
        status = written(section.finish(previous, size.getIntValueAsInt(), trailerKeys));
    } catch (const std::exception &e) {
        return unfinished(QString::fromUtf8(e.what()));
    }
    return status;
}

} // namespace qfm::pdf
