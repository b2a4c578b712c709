#pragma once

#include <fstream>
#include <string>

namespace qfm::bench {

/// Peak resident memory of the process so far, in kB (VmHWM); -1 when the
/// system does not say.
inline long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace qfm::bench
