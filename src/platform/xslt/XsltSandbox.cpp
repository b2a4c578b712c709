#include "platform/xslt/XsltSandbox.h"

#include "platform/fs/FileSys.h"

#include <QFileInfo>

#include <libxml/globals.h>
#include <libxml/xmlmemory.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qfm {

namespace {

thread_local XsltSandbox *t_sandbox = nullptr;

/// Requests from this size on are strings, buffers and node lists, whose
/// failure libxml2 and libxslt report as an error; smaller ones are nodes
/// and the like, which are let through and stopped at the next instruction.
constexpr std::size_t kLargeRequest = 64 * 1024;

/// How often, in instructions, the caller's stop request is asked.
constexpr unsigned kStopQuestionEvery = 64;

/// The layout libxslt reads its debugger hooks from.
struct DebuggerHooks {
    xsltHandleDebuggerCallback handler;
    xsltAddCallCallback add;
    xsltDropCallCallback drop;
};

qint64 usableSize(void *memory)
{
    return memory ? qint64(malloc_usable_size(memory)) : 0;
}

/// A block of at least `size` bytes, and its usable size.
void *takeBlock(std::size_t size, std::size_t &usable)
{
    void *memory = std::malloc(size);
    usable = memory ? malloc_usable_size(memory) : 0;
    return memory;
}

} // namespace

void XsltSandbox::install()
{
    static const bool installed = [] {
        // Same allocator underneath, so memory taken before the switch is
        // freed correctly after it.
        xmlMemSetup(countedFree, countedMalloc, countedRealloc, countedStrdup);
        static DebuggerHooks hooks{onInstruction, nullptr, nullptr};
        xsltSetDebuggerCallbacks(3, &hooks);
        return true;
    }();
    Q_UNUSED(installed);
}

XsltSandbox::XsltSandbox(const XsltTransform::Bounds &bounds)
    : m_bounds(bounds), m_previous(t_sandbox)
{
    t_sandbox = this;
}

XsltSandbox::~XsltSandbox()
{
    t_sandbox = m_previous;
}

XsltSandbox *XsltSandbox::current()
{
    return t_sandbox;
}

bool XsltSandbox::mayRead(const XsltTransform::Bounds &bounds, const QString &path, QString &reason)
{
    if (bounds.readableFolders.isEmpty())
        return true;
    const auto inside = [&path](const QString &folder) {
        return !folder.isEmpty() && FileSys::isStrictlyInside(path, folder);
    };
    const QString real = QFileInfo(path).canonicalFilePath();
    const auto unreadable = [&real](const QString &file) {
        return !real.isEmpty() && QFileInfo(file).canonicalFilePath() == real;
    };
    if (!std::any_of(bounds.readableFolders.begin(), bounds.readableFolders.end(), inside)) {
        reason = QStringLiteral("\"%1\" may not be read: it lies outside %2.")
                     .arg(path, bounds.readableFolders.join(QStringLiteral(", ")));
        return false;
    }
    if (std::any_of(bounds.unreadableFiles.begin(), bounds.unreadableFiles.end(), unreadable)) {
        reason = QStringLiteral("\"%1\" may not be read.").arg(path);
        return false;
    }
    return true;
}

void XsltSandbox::watch(_xsltTransformContext *context)
{
    m_context = context;
    m_taken = 0;
    m_overBudget = false;
    m_stopped = false;
    m_instructions = 0;
    m_instructionsLeft = 0;
    // Per context: no other transformation calls the hook.
    context->debugStatus = XSLT_DEBUG_RUN;
}

QString XsltSandbox::stopReason() const
{
    if (m_overBudget)
        return QStringLiteral("The transformation was stopped: it took more than %1 MB of memory.")
            .arg(XsltTransform::kMemoryBudget >> 20);
    if (m_stopped)
        return QStringLiteral("The transformation was stopped on request.");
    return {};
}

bool XsltSandbox::admit(std::size_t size)
{
    if (size >= kLargeRequest && m_taken + qint64(size) > XsltTransform::kMemoryBudget) {
        m_overBudget = true;
        return false;
    }
    return true;
}

void XsltSandbox::counted(qint64 bytes)
{
    m_taken += bytes;
    if (m_taken > XsltTransform::kMemoryBudget)
        m_overBudget = true;
}

void *XsltSandbox::countedMalloc(std::size_t size)
{
    XsltSandbox *sandbox = t_sandbox;
    std::size_t usable = 0;
    if (!sandbox || !sandbox->m_context)
        return takeBlock(size, usable);
    if (!sandbox->admit(size))
        return nullptr;
    void *memory = takeBlock(size, usable);
    sandbox->counted(qint64(usable));
    return memory;
}

void *XsltSandbox::countedRealloc(void *memory, std::size_t size)
{
    XsltSandbox *sandbox = t_sandbox;
    if (!sandbox || !sandbox->m_context)
        return std::realloc(memory, size);
    const qint64 before = usableSize(memory);
    if (qint64(size) > before && !sandbox->admit(size - std::size_t(before)))
        return nullptr;
    void *moved = std::realloc(memory, size);
    // A failed realloc leaves the old block as it was.
    if (moved || size == 0)
        sandbox->counted(usableSize(moved) - before);
    return moved;
}

void XsltSandbox::countedFree(void *memory)
{
    if (!memory)
        return;
    XsltSandbox *sandbox = t_sandbox;
    if (sandbox && sandbox->m_context)
        sandbox->counted(-usableSize(memory));
    std::free(memory);
}

char *XsltSandbox::countedStrdup(const char *text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(countedMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void XsltSandbox::onInstruction(_xmlNode *, _xmlNode *, _xsltTemplate *,
                                _xsltTransformContext *context)
{
    XsltSandbox *sandbox = t_sandbox;
    if (!sandbox || sandbox->m_context != context || context->state == XSLT_STATE_STOPPED)
        return;
    if (!sandbox->m_overBudget) {
        const XsltTransform::Bounds &bounds = sandbox->m_bounds;
        if (!bounds.stopRequested && !bounds.stopAtOnce)
            return;
        // Once `stopRequested` says so the transformation may still end as
        // it would have; only one that runs on is stopped.
        if (sandbox->m_instructionsLeft > 0) {
            if (--sandbox->m_instructionsLeft > 0)
                return;
            sandbox->m_stopped = true;
        } else {
            if (sandbox->m_instructions++ % kStopQuestionEvery != 0)
                return;
            if (bounds.stopAtOnce && bounds.stopAtOnce()) {
                sandbox->m_stopped = true;
            } else {
                if (bounds.stopRequested && bounds.stopRequested())
                    sandbox->m_instructionsLeft = XsltTransform::kInstructionsAfterStop;
                return;
            }
        }
    }
    const QByteArray reason = sandbox->stopReason().toUtf8();
    xsltTransformError(context, nullptr, nullptr, "%s\n", reason.constData());
    // Stopped, not only failed: libxslt then leaves its loops at once.
    context->state = XSLT_STATE_STOPPED;
}

} // namespace qfm
