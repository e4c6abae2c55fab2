#pragma once

// The resident memory of this process, and its peak since the peak was last started again.
#include <fstream>
#include <string>

namespace tamsu::bench {

// A line of /proc/self/status, in kilobytes.
inline long status_kilobytes(std::string const& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

inline long resident_kilobytes() {
    return status_kilobytes("VmRSS");
}

// Starts the peak of resident memory again from what is resident now.
inline void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline long peak_resident_kilobytes() {
    return status_kilobytes("VmHWM");
}

} // namespace tamsu::bench
