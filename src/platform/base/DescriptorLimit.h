#pragma once

#include <sys/resource.h>

namespace qfm {

/// Raises the process's soft limit of open descriptors to its hard limit,
/// as browsers do: the web engine's network service runs in this process,
/// and a desktop session's usual soft limit (1,024) is near what it and the
/// program need. Called first thing at start; false when the limit could
/// not be read or set (the process keeps the one it had).
inline bool raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace qfm
