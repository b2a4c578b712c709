#pragma once

#ifdef QFM_USE_MIMALLOC
#include <mimalloc.h>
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

} // namespace qfm
