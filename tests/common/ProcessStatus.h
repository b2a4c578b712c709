#pragma once

#include <fstream>
#include <string>

namespace qfm::test {

/// A figure of this process's status file (/proc/self/status) in kB, such
/// as "VmRSS:", "VmHWM:" or "VmSize:"; -1 when there is none.
inline long processStatusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

/// Sets the kernel's peak of this process ("VmHWM:") back to what it holds
/// now. False when the kernel does not let it.
inline bool resetPeakMemory()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.close();
    return bool(refs);
}

} // namespace qfm::test
