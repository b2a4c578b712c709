#pragma once

#ifdef QFM_USE_MIMALLOC
#include <mimalloc.h>
#else
#include <malloc.h>
#endif

namespace qfm {

/// Memory freed on a thread that has ended goes back to the system at
/// once. Long work ends on threads of its own (the shelf PDF's file is
/// finished on one); the allocator otherwise keeps what such a thread
/// freed, hundreds of megabytes after a large shelf, until the process
/// ends. Called once at start.
inline void giveBackMemoryOfEndedThreads()
{
#ifdef QFM_USE_MIMALLOC
    mi_option_enable(mi_option_abandoned_page_decommit);
#endif
}

/// Memory the calling thread has freed goes back to the system now. The
/// allocator keeps what a thread frees for that thread's next blocks and
/// returns it only later, and only once that thread allocates again: work
/// that ended on one thread would otherwise stay resident beside the work
/// that then begins on another, and the process would hold both at once.
inline void giveBackFreedMemory()
{
#ifdef QFM_USE_MIMALLOC
    mi_collect(true);
#else
    malloc_trim(0);
#endif
}

} // namespace qfm
