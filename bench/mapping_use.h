#pragma once

// A process tree's proportional memory (each page shared by several processes split among them,
// so that the sum over the tree counts it once), by what maps it and by which process: what the
// difference between two trees is made of.
#include "bench/process_tree_use.h"

#include <cstddef>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace tamsu::bench {

struct MappingUse {
    double proportional_bytes = 0;
    // By the mapped file's name or the kernel's name of the region ("[heap]", "[anonymous]").
    std::map<std::string, double> by_mapping;
    // By the process's command name.
    std::map<std::string, double> by_process;
};

// The name a mapping line of smaps ends with, one name for every copy of the same thing.
inline std::string mapping_group(std::string_view line) {
    // Address, permissions, offset, device and inode come first; the name, if any, follows.
    std::size_t at = 0;
    for (int field = 0; field < 5 && at != std::string_view::npos; ++field) {
        at = line.find(' ', at);
        if (at != std::string_view::npos)
            at = line.find_first_not_of(' ', at);
    }
    if (at == std::string_view::npos)
        return "[anonymous]";
    std::string_view name = line.substr(at);
    if (name.ends_with(" (deleted)"))
        name.remove_suffix(std::string_view(" (deleted)").size());
    if (name.starts_with('['))
        return std::string(name);
    std::size_t const slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

inline MappingUse mapping_use(ProcessTreeUse const& use) {
    MappingUse result;
    for (auto const& process : use.processes) {
        std::string const folder = "/proc/" + std::to_string(process.first);
        std::string command;
        std::getline(std::ifstream(folder + "/comm"), command);
        std::ifstream smaps(folder + "/smaps");
        std::string line;
        std::string group;
        while (std::getline(smaps, line)) {
            std::size_t const dash = line.find('-');
            std::size_t const space = line.find(' ');
            if (dash != std::string::npos && space != std::string::npos && dash < space &&
                line.find_first_not_of("0123456789abcdef") == dash) {
                group = mapping_group(line);
                continue;
            }
            if (!line.starts_with("Pss:"))
                continue;
            double const bytes = std::stod(line.substr(4)) * 1024.0;
            result.proportional_bytes += bytes;
            result.by_mapping[group] += bytes;
            result.by_process[command] += bytes;
        }
    }
    return result;
}

} // namespace tamsu::bench
