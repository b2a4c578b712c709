#pragma once

#include <sys/resource.h>

#include <atomic>

namespace qfm {

namespace detail {
/// The soft limit `raiseDescriptorLimit()` found; RLIM_INFINITY when it
/// found none. Constant-initialised, so that a child between fork and exec
/// reads it without any guard.
inline std::atomic<rlim_t> startingSoftDescriptorLimit{RLIM_INFINITY};
inline std::atomic<bool> startingSoftDescriptorLimitKnown{false};
} // namespace detail

/// Raises the process's soft limit of open descriptors to its hard limit,
/// as browsers do: the web engine's network service runs in this process,
/// and a desktop session's usual soft limit (1,024) is near what it and the
/// program need. Called first thing at start; false when the limit could
/// not be read or set (the process keeps the one it had). The soft limit
/// it found is remembered for the programs the process starts.
inline bool raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    detail::startingSoftDescriptorLimit = limit.rlim_cur;
    detail::startingSoftDescriptorLimitKnown = true;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

/// Gives the calling process back the soft limit `raiseDescriptorLimit()`
/// found, keeping the hard limit: for a program the process starts, in the
/// child between fork and exec. Other programs (editors, mail programs, the
/// desktop's opener) are written for the usual limit: some still use
/// `select`, which fails on a descriptor past 1,023. Only calls that are
/// safe after a fork in a process with threads; nothing when the limit was
/// never raised.
inline void restoreStartingDescriptorLimit()
{
    if (!detail::startingSoftDescriptorLimitKnown)
        return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t starting = detail::startingSoftDescriptorLimit;
    if (limit.rlim_cur == starting || starting > limit.rlim_max)
        return;
    limit.rlim_cur = starting;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace qfm
