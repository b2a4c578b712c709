#pragma once

#include "platform/base/Status.h"
#include "platform/xslt/XsltTransform.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

struct _xmlNode;
struct _xsltTemplate;
struct _xsltTransformContext;

namespace qfm {

/// Holds one compile of a sheet, or one transformation, within its
/// `XsltTransform::Bounds` on the thread it runs on: what it may read, the
/// memory it may take and the stop request. libxslt and libxml2 reach it
/// through process-wide hooks (the document loader, the memory functions
/// and the instruction hook), each of which looks for the sandbox of the
/// thread it is called on; work on a thread without one is left alone.
///
/// The hooks go in when the program is loaded, before any thread uses
/// libxml2. Every block a watched transformation takes through libxml2,
/// small or large, counts, and one past the budget is refused; a block
/// carries a mark of the transformation that counted it, so a block taken
/// before (the input, a compiled sheet) and freed meanwhile counts nothing.
/// Past the budget the transformation is halted; a small block still comes
/// from a small reserve while it winds down (libxml2 does not check every
/// small allocation), and past that every block is refused.
/// Between instructions, and every few allocations within one (a long
/// XPath expression, an extension function), the sandbox asks for the stop;
/// once it must stop, XPath evaluation ends at its next operation through
/// libxml2's operation limit.
class XsltSandbox {
  public:
    /// Sets the process-wide hooks up. It runs when the program is loaded;
    /// later calls do nothing.
    static void install();

    explicit XsltSandbox(const XsltTransform::Bounds &bounds);
    ~XsltSandbox();
    XsltSandbox(const XsltSandbox &) = delete;
    XsltSandbox &operator=(const XsltSandbox &) = delete;

    /// The sandbox of the calling thread; null when none holds it.
    static XsltSandbox *current();

    /// Whether the file at `path` may be read; when not, `reason` names it.
    bool mayRead(const QString &path, QString &reason) const
    {
        return mayRead(m_bounds, path, reason);
    }
    /// The same rule for any bounds.
    static bool mayRead(const XsltTransform::Bounds &bounds, const QString &path, QString &reason);

    /// Holds the transformation of `context` until `unwatch`: its memory is
    /// counted, and it stops once `budget` bytes are spent or a stop is
    /// requested.
    void watch(_xsltTransformContext *context, qint64 budget = XsltTransform::kMemoryBudget);
    /// Lets go of the context before it is freed. Memory is still counted
    /// against the budget until the sandbox ends: what the caller makes of
    /// the result (its serialisation) is part of the transformation's
    /// cost. Past the budget an allocation is refused then.
    void unwatch() { m_context = nullptr; }
    /// Whether a transformation's context is watched.
    bool watching() const { return m_context != nullptr; }
    /// Counts `bytes` that the caller holds outside libxml2 (a page's
    /// serialised bytes) against the budget; false, counting nothing, when
    /// they do not fit, and the transformation then fails with the reason.
    bool take(qint64 bytes);
    /// Gives back what `take` counted.
    void giveBack(qint64 bytes) { counted(-bytes); }

    /// Why the watched transformation must fail although libxslt may not
    /// have said so (a refused allocation in its last instruction); empty
    /// when nothing stopped it.
    QString stopReason() const;

    /// Reads the file at `path` for a sheet: a regular file only (a pipe or
    /// a device would keep the transformation waiting), no larger than
    /// what is left of the budget. The bytes count against the budget
    /// until `readDone`, and memory past the budget meanwhile is put down
    /// to that file. A refusal names the file.
    Status read(const QString &path, QByteArray &bytes);
    /// Ends the read that `read` began; `bytes` go back.
    void readDone(QByteArray &bytes);

    /// Whether a block of `memory` was counted by the current sandbox of
    /// its thread (for tests).
    static bool isCounted(void *memory);
    /// What the watched transformation has taken so far, in bytes.
    qint64 taken() const { return m_taken; }

  private:
    static void *countedMalloc(std::size_t size);
    static void *countedRealloc(void *memory, std::size_t size);
    static void countedFree(void *memory);
    static char *countedStrdup(const char *text);
    static void onInstruction(_xmlNode *, _xmlNode *, _xsltTemplate *,
                              _xsltTransformContext *context);

    /// Whether `size` more bytes may be taken; past the budget the
    /// transformation is halted and the request refused (which libxml2 and
    /// libxslt handle as an error), but for a small one within the reserve.
    bool admit(std::size_t size);
    void counted(qint64 bytes);
    /// Asks for the stop every few instructions and allocations.
    void poll();
    /// Ends the transformation: at its next instruction and at the next
    /// operation of an XPath expression under way.
    void halt();
    /// Whether an XPath expression ran out of the operations it had after
    /// a stop request.
    bool xpathSpent() const;
    /// Lets XPath evaluation run `operations` more operations.
    void limitXPath(unsigned long operations);
    bool isOurs(void *memory) const;
    void mark(void *memory) const;

    const XsltTransform::Bounds &m_bounds;
    XsltSandbox *m_previous;
    _xsltTransformContext *m_context = nullptr;
    /// From `watch` to the sandbox's end.
    bool m_counting = false;
    /// The mark of the blocks this sandbox counted; one per transformation.
    quint64 m_mark = 0;
    qint64 m_budget = XsltTransform::kMemoryBudget;
    qint64 m_taken = 0;
    bool m_overBudget = false;
    bool m_stopped = false;
    bool m_halted = false;
    /// The file being read for the sheet, and the one that took memory past
    /// the budget.
    QString m_reading;
    QString m_overBudgetReading;
    unsigned m_polls = 0;
    /// Counts down from the stop request; 0 while none came.
    qint64 m_instructionsLeft = 0;
};

} // namespace qfm
