#include "tamsu/platform/process_table.h"

#include <csignal>
#include <fstream>
#include <iterator>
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
        arguments.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

void kill_process_and_group(pid_t pid) {
    if (pid <= 0)
        return;
    if (::getpgid(pid) == pid)
        ::kill(-pid, SIGKILL);
    else
        ::kill(pid, SIGKILL);
}

} // namespace tamsu::platform
