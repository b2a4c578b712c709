#pragma once

#include <fstream>
#include <string>

namespace qfm::bench {

/// A memory figure of the process in kB from /proc/self/status (`field`
/// with its colon, "VmHWM:"); -1 when the system does not say.
inline long statusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

/// Peak resident memory of the process so far, in kB (VmHWM).
inline long peakRssKb()
{
    return statusKb("VmHWM:");
}

/// Resident memory of the process now, in kB (VmRSS).
inline long residentKb()
{
    return statusKb("VmRSS:");
}

} // namespace qfm::bench
