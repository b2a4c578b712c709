#pragma once

#include "platform/xslt/XsltTransform.h"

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
class XsltSandbox {
  public:
    /// Sets the process-wide hooks up. Call it once, on the main thread,
    /// before other threads use libxml2.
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

    /// Holds the transformation of `context` until the sandbox ends: its
    /// memory is counted, and it stops at its next instruction once the
    /// budget is spent or a stop is requested.
    void watch(_xsltTransformContext *context);

    /// Why the watched transformation must fail although libxslt may not
    /// have said so (a refused allocation in its last instruction); empty
    /// when nothing stopped it.
    QString stopReason() const;

  private:
    static void *countedMalloc(std::size_t size);
    static void *countedRealloc(void *memory, std::size_t size);
    static void countedFree(void *memory);
    static char *countedStrdup(const char *text);
    static void onInstruction(_xmlNode *, _xmlNode *, _xsltTemplate *,
                              _xsltTransformContext *context);

    /// Whether `size` more bytes stay within the budget; a large request
    /// that would not is refused, since libxml2 handles a failed large
    /// allocation (a string, a buffer, a node list) as an error.
    bool admit(std::size_t size);
    void counted(qint64 bytes);

    const XsltTransform::Bounds &m_bounds;
    XsltSandbox *m_previous;
    _xsltTransformContext *m_context = nullptr;
    qint64 m_taken = 0;
    bool m_overBudget = false;
    bool m_stopped = false;
    unsigned m_instructions = 0;
    /// Counts down from the stop request; 0 while none came.
    qint64 m_instructionsLeft = 0;
};

} // namespace qfm
