#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// One row of the system's process table.
struct ProcessInfo {
    std::uint32_t pid = 0;
    std::uint32_t ppid = 0;
    std::uint64_t rss_kib = 0;
    double cpu = 0;
    std::string command;
};

using ProcessList = std::vector<ProcessInfo>;
// Members of a list in walk order; valid while the list lives.
using ProcessTree = std::vector<std::reference_wrapper<ProcessInfo const>>;

// Which process is the root of which terminal ("terminal", its id) or kernel ("kernel", its key).
using OwnerMap = std::map<std::uint32_t, std::pair<std::string, std::string>>;

struct ProcessGroup {
    std::string kind;
    std::string id;
    std::string label;
    std::uint64_t memory_bytes = 0;
    double cpu_percent = 0;
    std::uint64_t process_count = 0;
};

struct SystemResources {
    std::uint64_t memory_bytes = 0;
    std::uint64_t process_count = 0;
    double cpu_percent = 0;
    std::vector<ProcessGroup> groups;
};

// "pid ppid rss pcpu command" as ps prints it; none for a line that does not read.
std::optional<ProcessInfo> parse_process_line(std::string_view line);

// Runs ps for every process; "could not read the process list: {cause}" when it cannot run.
Result<ProcessList> read_process_list();

// The root's rows and everything below it, depth first; each process once, whatever cycles the
// parent links make.
ProcessTree process_tree(ProcessList const& list, std::uint32_t root);

// One group per owner whose root is still there, then "app" for the rest of our own tree; the
// largest memory first, ties in that order.
std::vector<ProcessGroup> group_processes(ProcessList const& list, std::uint32_t own_pid,
                                          OwnerMap const& owners);

Result<SystemResources> collect_system_resources(OwnerMap const& owners);

Json system_resources_json(SystemResources const& resources);

// This process's id as the system reports it.
std::uint32_t own_process_id();

} // namespace tamsu
