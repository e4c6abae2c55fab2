/*
 * Takes a snapshot of the machine's processes with ps and turns it into memory, CPU and process
 * counts for this application and everything below it. Text lines become rows, process_tree
 * follows the parent links down from a root, and the totals and groups are sums over such trees. A
 * tree refers to rows of the list instead of copying them, so the list must stay alive and
 * unchanged while a tree is in use.
 */
#include "core/system_status/process_list.h"

#include "core/compute/numbers.h"
#include "core/support/log_lines.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tamsu {

namespace {

// from_chars takes no leading plus, so one is stripped here, but not before a minus, or "+-5"
// would read as -5. The whole text must be used up ("1.5x" fails), and "inf" and "nan", which
// from_chars accepts, are refused so that one row cannot spoil the sums.
std::optional<double> parse_decimal(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+') && !digits.substr(1).starts_with('-'))
        digits.remove_prefix(1);
    double value = 0;
    auto const [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The row's memory is in KiB and the group's in bytes: 2048 adds 2097152. CPU shares are plainly
// added, so a group can go above 100.
void add_member(ProcessGroup& group, ProcessInfo const& member) {
    group.memory_bytes += member.rss_kib * 1024;
    group.cpu_percent += member.cpu;
    ++group.process_count;
}

} // namespace

std::optional<ProcessInfo> parse_process_line(std::string_view line) {
    auto const fields = split_at_white_space(line);
    // Four fields are enough: a row without a command is kept with an empty one.
    if (fields.size() < 4)
        return std::nullopt;
    auto const pid = parse_unsigned<std::uint32_t>(fields[0]);
    auto const ppid = parse_unsigned<std::uint32_t>(fields[1]);
    auto const rss = parse_unsigned<std::uint64_t>(fields[2]);
    auto const cpu = parse_decimal(fields[3]);
    if (!pid || !ppid || !rss || !cpu)
        return std::nullopt;
    // The fields are views into the line: the command begins where the fourth one ends.
    std::size_t const fourth_end =
        static_cast<std::size_t>(fields[3].data() - line.data()) + fields[3].size();
    // Taking the rest of the line instead of a fifth field keeps a command with spaces whole: "12
    // 1 2048 0.5 my tool" gives "my tool".
    return ProcessInfo{*pid, *ppid, *rss, *cpu, std::string(trim_white_space(line.substr(fourth_end)))};
}

Result<ProcessList> read_process_list() {
    platform::ProcessOptions options;
    options.program = "ps";
    // The "=" after each column name suppresses the header line. The order must match the field
    // positions in parse_process_line, with the command last because it may contain spaces.
    options.arguments = {"-Ao", "pid=,ppid=,rss=,pcpu=,comm="};
    options.capture_limit = 32 * 1024 * 1024;
    auto const run = platform::run_captured(std::move(options), std::chrono::seconds(30));
    if (!run)
        return Error("could not read the process list: " + run.error().text());
    ProcessList list;
    std::string const text = decode_utf8_lossy(run->stdout_text);
    for (std::string_view line : log_lines(text))
        if (auto process = parse_process_line(line))
            list.push_back(std::move(*process));
    return list;
}

ProcessTree process_tree(ProcessList const& list, std::uint32_t root) {
    std::unordered_map<std::uint32_t, std::vector<ProcessInfo const*>> children;
    ProcessTree tree;
    for (ProcessInfo const& row : list) {
        children[row.ppid].push_back(&row);
        if (row.pid == root)
            tree.emplace_back(row);
    }
    std::vector<std::uint32_t> stack = {root};
    // The root counts as visited from the start, so a parent link that leads back to it cannot add
    // it a second time.
    std::unordered_set<std::uint32_t> visited = {root};
    while (!stack.empty()) {
        std::uint32_t const parent = stack.back();
        stack.pop_back();
        auto const found = children.find(parent);
        if (found == children.end())
            continue;
        for (ProcessInfo const* child : found->second) {
            if (!visited.insert(child->pid).second)
                continue;
            // Siblings are added together, then the last of them is expanded first: with 2 and 3
            // below 1, 4 below 2 and 5 below 3, the order is 1, 2, 3, 5, 4.
            tree.emplace_back(*child);
            stack.push_back(child->pid);
        }
    }
    return tree;
}

std::vector<ProcessGroup> group_processes(ProcessList const& list, std::uint32_t own_pid,
                                          OwnerMap const& owners) {
    std::unordered_set<std::uint32_t> claimed;
    std::vector<ProcessGroup> groups;
    for (auto const& [root, owner] : owners) {
        ProcessTree const tree = process_tree(list, root);
        if (tree.empty())
            continue;
        ProcessGroup group{owner.first, owner.second, {}, 0, 0, 0};
        std::optional<std::uint64_t> largest;
        for (ProcessInfo const& member : tree) {
            claimed.insert(member.pid);
            add_member(group, member);
            // The group is named after its largest process, and the later one wins a tie: with
            // 500, 900 and 900 KiB the third gives the label.
            if (!largest || member.rss_kib >= *largest) {
                largest = member.rss_kib;
                group.label = member.command;
            }
        }
        groups.push_back(std::move(group));
    }
    ProcessGroup rest{"app", "", "", 0, 0, 0};
    // Processes already counted for an owner are left out here, so this must run after the loop
    // over the owners has filled the claimed set.
    for (ProcessInfo const& member : process_tree(list, own_pid))
        if (!claimed.contains(member.pid))
            add_member(rest, member);
    if (rest.process_count > 0)
        groups.push_back(std::move(rest));
    // A stable sort keeps groups of equal memory in the order they were added: owners by root pid,
    // then "app".
    std::ranges::stable_sort(groups, std::ranges::greater(), &ProcessGroup::memory_bytes);
    return groups;
}

Result<SystemResources> collect_system_resources(OwnerMap const& owners) {
    // Totals and groups are computed from the same snapshot, so a process that starts or ends
    // meanwhile cannot make them disagree.
    ProcessList const list = TRY(read_process_list());
    std::uint32_t const own_pid = own_process_id();
    SystemResources resources;
    for (ProcessInfo const& member : process_tree(list, own_pid)) {
        resources.memory_bytes += member.rss_kib * 1024;
        resources.cpu_percent += member.cpu;
        ++resources.process_count;
    }
    resources.groups = group_processes(list, own_pid, owners);
    return resources;
}

Json system_resources_json(SystemResources const& resources) {
    Json groups = Json::array();
    for (ProcessGroup const& group : resources.groups) {
        Json object = Json::object();
        object["kind"] = group.kind;
        object["id"] = group.id;
        object["label"] = group.label;
        object["memoryBytes"] = group.memory_bytes;
        object["cpuPercent"] = group.cpu_percent;
        object["processCount"] = group.process_count;
        groups.push_back(std::move(object));
    }
    Json object = Json::object();
    object["memoryBytes"] = resources.memory_bytes;
    object["processCount"] = resources.process_count;
    object["cpuPercent"] = resources.cpu_percent;
    object["groups"] = std::move(groups);
    return object;
}

std::uint32_t own_process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

} // namespace tamsu
