/*
 * Reads /proc to answer questions about other processes: what arguments one was started with, and
 * whether some process has a given file open. It also kills a process together with its group. A
 * process can end at any moment, so an entry that cannot be read counts as absent and is skipped
 * or reported as no result.
 */
#include "tamsu/platform/process_table.h"

#include <cctype>
#include <csignal>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace tamsu::platform {

std::optional<std::vector<std::string>> process_command_line(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string const content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A zombie or a kernel thread has an empty command line.
    if (content.empty())
        return std::nullopt;
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\0', start);
        if (end == std::string::npos)
            end = content.size();
        // Each argument ends in a NUL, so "a\0\0b\0" gives "a", "" and "b": empty arguments are
        // kept, and the last NUL adds none.
        arguments.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

void kill_process_and_group(pid_t pid) {
    // To kill, 0 means our own group and -1 nearly every process.
    if (pid <= 0)
        return;
    // Only a group leader's group is signalled; otherwise the group may hold unrelated processes,
    // perhaps us.
    if (::getpgid(pid) == pid)
        ::kill(-pid, SIGKILL);
    else
        ::kill(pid, SIGKILL);
}

bool file_held_open(std::filesystem::path const& file) {
    std::error_code error;
    auto const wanted = std::filesystem::weakly_canonical(file, error);
    if (error)
        return false;
    std::filesystem::directory_iterator processes("/proc", error);
    if (error)
        return false;
    for (auto const& process : processes) {
        auto const name = process.path().filename().native();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front())))
            continue;
        std::error_code unreadable;
        std::filesystem::directory_iterator descriptors(process.path() / "fd", unreadable);
        if (unreadable)
            continue;
        for (auto const& descriptor : descriptors) {
            std::error_code gone;
            if (std::filesystem::read_symlink(descriptor.path(), gone) == wanted && !gone)
                return true;
        }
    }
    return false;
}

} // namespace tamsu::platform
