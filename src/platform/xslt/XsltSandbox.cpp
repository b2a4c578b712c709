#include "platform/xslt/XsltSandbox.h"

#include "platform/fs/FileSys.h"

#include <QFile>
#include <QFileInfo>

#include <libxml/globals.h>
#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qfm {

namespace {

thread_local XsltSandbox *t_sandbox = nullptr;

/// How often, in instructions and allocations, the caller's stop request
/// is asked.
constexpr unsigned kStopQuestionEvery = 64;

/// Requests below this size are nodes, node sets and the like, which
/// libxml2 does not always check; larger ones are strings and buffers, whose
/// failure it reports as an error.
constexpr std::size_t kSmallRequest = 64 * 1024;
/// What small requests may take past the budget once the transformation is
/// halted, while it winds down.
constexpr qint64 kReserve = qint64(16) << 20;

/// How many XPath operations may still run after `stopRequested`: some ten
/// times what the slides of the largest book evaluate (999 pages, about
/// 900,000 operations), so that pages under way still end whole, and under
/// a second for an expression that would run for hours.
constexpr unsigned long kXPathOperationsAfterStop = 10'000'000;

/// The layout libxslt reads its debugger hooks from.
struct DebuggerHooks {
    xsltHandleDebuggerCallback handler;
    xsltAddCallCallback add;
    xsltDropCallCallback drop;
};

/// A counted block ends with the mark of the sandbox that counted it, in
/// the last bytes of its usable size, past what was asked for.
using Mark = quint64;
constexpr std::size_t kMarkSize = sizeof(Mark);
/// Set in every mark, so that a block's own bytes hardly ever look like one.
constexpr Mark kMarkBits = 0x5a17'c0de'0000'0000ULL;

std::atomic<Mark> s_transformations{0};

qint64 usableSize(void *memory)
{
    return memory ? qint64(malloc_usable_size(memory)) : 0;
}

Mark *markOf(void *memory)
{
    const std::size_t usable = malloc_usable_size(memory);
    if (usable < kMarkSize)
        return nullptr;
    return reinterpret_cast<Mark *>(static_cast<char *>(memory) + usable - kMarkSize);
}

Mark readMark(void *memory)
{
    const Mark *at = markOf(memory);
    Mark mark = 0;
    if (at)
        std::memcpy(&mark, at, kMarkSize);
    return mark;
}

void writeMark(void *memory, Mark mark)
{
    if (Mark *at = markOf(memory))
        std::memcpy(at, &mark, kMarkSize);
}

/// The hooks go in when the program is loaded: before main, and so before
/// any thread uses libxml2.
const bool s_installed = [] {
    XsltSandbox::install();
    return true;
}();

} // namespace

void XsltSandbox::install()
{
    static const bool installed = [] {
        // Same allocator underneath, so a block taken before the switch
        // (by a library loaded earlier) is freed correctly after it.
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

void XsltSandbox::watch(_xsltTransformContext *context, qint64 budget)
{
    m_context = context;
    m_counting = true;
    m_budget = budget;
    m_mark = kMarkBits | (++s_transformations & 0xffff'ffffULL);
    m_taken = 0;
    m_overBudget = false;
    m_stopped = false;
    m_halted = false;
    m_polls = 0;
    m_instructionsLeft = 0;
    // Per context: no other transformation calls the hook.
    context->debugStatus = XSLT_DEBUG_RUN;
    // libxml2 counts the operations of XPath evaluation only under a limit.
    limitXPath(ULONG_MAX);
}

QString XsltSandbox::stopReason() const
{
    if (!m_overBudgetReading.isEmpty())
        return QStringLiteral("The transformation was stopped: reading \"%1\" took more than %2 MB "
                              "of memory.")
            .arg(m_overBudgetReading)
            .arg(m_budget >> 20);
    if (m_overBudget)
        return QStringLiteral("The transformation was stopped: it took more than %1 MB of memory.")
            .arg(m_budget >> 20);
    if (m_stopped || xpathSpent())
        return QStringLiteral("The transformation was stopped on request.");
    return {};
}

Status XsltSandbox::read(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    const qint64 left = m_counting ? m_budget - m_taken : XsltTransform::kMemoryBudget;
    // Opened without waiting, so that a pipe with no writer cannot hold the
    // transformation; what was opened is what is looked at.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Status::failure(QStringLiteral("Cannot read \"%1\": %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const auto fail = [fd](const QString &message) {
        ::close(fd);
        return Status::failure(message);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail(QStringLiteral("\"%1\" may not be read: it is not a regular file.").arg(path));
    if (info.st_size > left)
        return fail(QStringLiteral("\"%1\" may not be read: it holds %2 MB, more than the %3 MB of "
                                   "memory the transformation has left.")
                        .arg(path)
                        .arg((info.st_size + (1 << 20) - 1) >> 20)
                        .arg(left >> 20));
    // A file that grows meanwhile is read as far as its size said.
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            bytes.clear();
            return fail(QStringLiteral("Cannot read \"%1\": %2").arg(path, error));
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    bytes.truncate(done);
    if (m_counting)
        counted(bytes.size());
    m_reading = path;
    return Status::success();
}

void XsltSandbox::readDone(QByteArray &bytes)
{
    if (m_counting)
        counted(-bytes.size());
    bytes = QByteArray();
    m_reading.clear();
}

bool XsltSandbox::isCounted(void *memory)
{
    const XsltSandbox *sandbox = t_sandbox;
    return sandbox && sandbox->m_counting && memory && sandbox->isOurs(memory);
}

bool XsltSandbox::isOurs(void *memory) const
{
    return readMark(memory) == m_mark;
}

void XsltSandbox::mark(void *memory) const
{
    writeMark(memory, m_mark);
}

bool XsltSandbox::admit(std::size_t size)
{
    poll();
    const qint64 after = m_taken + qint64(size);
    if (after <= m_budget)
        return true;
    if (!m_overBudget) {
        m_overBudget = true;
        if (!m_reading.isEmpty())
            m_overBudgetReading = m_reading;
        halt();
    }
    // libxml2 does not check every small allocation: past the budget a
    // small block still comes from the reserve while the halted
    // transformation winds down, and only past that is it refused too.
    return size < kSmallRequest && after <= m_budget + kReserve;
}

bool XsltSandbox::take(qint64 bytes)
{
    if (!m_counting || bytes <= 0)
        return true;
    if (m_taken + bytes > m_budget) {
        admit(std::size_t(bytes));
        return false;
    }
    counted(bytes);
    return true;
}

void XsltSandbox::counted(qint64 bytes)
{
    m_taken += bytes;
}

void XsltSandbox::poll()
{
    // After `stopRequested` the instructions count down instead.
    if (m_halted || m_instructionsLeft > 0)
        return;
    if (m_polls++ % kStopQuestionEvery != 0)
        return;
    const XsltTransform::Bounds &bounds = m_bounds;
    if (bounds.stopAtOnce && bounds.stopAtOnce()) {
        m_stopped = true;
        halt();
    } else if (bounds.stopRequested && bounds.stopRequested()) {
        // Once `stopRequested` says so the transformation may still end as
        // it would have; only one that runs on is stopped.
        m_instructionsLeft = XsltTransform::kInstructionsAfterStop;
        limitXPath(kXPathOperationsAfterStop);
    }
}

void XsltSandbox::halt()
{
    m_halted = true;
    if (!m_context)
        return;
    // Stopped, not only failed: libxslt then leaves its loops at once.
    m_context->state = XSLT_STATE_STOPPED;
    limitXPath(0);
}

bool XsltSandbox::xpathSpent() const
{
    // libxml2 sets the count to the limit when it stops an expression.
    const xmlXPathContext *xpath = m_context ? m_context->xpathCtxt : nullptr;
    return m_instructionsLeft > 0 && xpath && xpath->opCount >= xpath->opLimit;
}

void XsltSandbox::limitXPath(unsigned long operations)
{
    xmlXPathContextPtr xpath = m_context ? m_context->xpathCtxt : nullptr;
    if (!xpath)
        return;
    // A limit of 0 would turn the count off: the smallest is one
    // operation, the next one fails.
    const unsigned long count = xpath->opCount;
    xpath->opLimit = operations > ULONG_MAX - count ? ULONG_MAX : std::max(count + operations, 1UL);
}

void *XsltSandbox::countedMalloc(std::size_t size)
{
    XsltSandbox *sandbox = t_sandbox;
    if (!sandbox || !sandbox->m_counting)
        return std::malloc(size);
    if (size > SIZE_MAX - kMarkSize || !sandbox->admit(size + kMarkSize))
        return nullptr;
    void *memory = std::malloc(size + kMarkSize);
    if (!memory)
        return nullptr;
    sandbox->mark(memory);
    sandbox->counted(usableSize(memory));
    return memory;
}

void *XsltSandbox::countedRealloc(void *memory, std::size_t size)
{
    XsltSandbox *sandbox = t_sandbox;
    if (!sandbox || !sandbox->m_counting)
        return std::realloc(memory, size);
    if (!memory)
        return countedMalloc(size);
    // A block taken before counting began counts whole once it moves.
    const bool ours = sandbox->isOurs(memory);
    const qint64 before = ours ? usableSize(memory) : 0;
    if (size > SIZE_MAX - kMarkSize)
        return nullptr;
    const std::size_t wanted = size + kMarkSize;
    if (qint64(wanted) > before && !sandbox->admit(wanted - std::size_t(before)))
        return nullptr;
    if (ours)
        writeMark(memory, 0);
    void *moved = std::realloc(memory, wanted);
    if (!moved) {
        // A failed realloc leaves the old block as it was.
        if (ours)
            sandbox->mark(memory);
        return nullptr;
    }
    sandbox->mark(moved);
    sandbox->counted(usableSize(moved) - before);
    return moved;
}

void XsltSandbox::countedFree(void *memory)
{
    if (!memory)
        return;
    XsltSandbox *sandbox = t_sandbox;
    if (sandbox && sandbox->m_counting && sandbox->isOurs(memory)) {
        sandbox->counted(-usableSize(memory));
        // A later block in the same place is not taken for a counted one.
        writeMark(memory, 0);
    }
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
    if (sandbox->m_instructionsLeft > 0) {
        if (--sandbox->m_instructionsLeft > 0)
            return;
        sandbox->m_stopped = true;
        sandbox->halt();
        return;
    }
    sandbox->poll();
}

} // namespace qfm
